# Lists a Google Test program's tests and writes the ctest tests that run them, a process
# per test suite: starting a test program (the sanitizer runtime, the GL driver, the leak
# check at its end) costs about as much as most of the tests it runs, so each suite shares
# one start. The suites named in LONG_SUITES are long plays: each of their tests is a ctest
# test of its own, so that they run side by side, and they start before everything else,
# in the order the list gives.
#
# Run as a script after the program is built:
#   cmake -D TEST_EXECUTABLE=... -D TEST_FILE=... -D WORKING_DIRECTORY=...
#         -D "ENVIRONMENT=A=1|B=2" -D RUN_SERIAL=TRUE|FALSE -D "LONG_SUITES=S1|S2"
#         -P test_groups.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" ENVIRONMENT "${ENVIRONMENT}")
string(REPLACE "|" ";" LONG_SUITES "${LONG_SUITES}")

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()

# Bracket arguments keep names and values as they stand.
function(quoted out value)
  set(${out} "[==[${value}]==]" PARENT_SCOPE)
endfunction()

quoted(dir "${WORKING_DIRECTORY}")
set(properties "WORKING_DIRECTORY ${dir}")
if(ENVIRONMENT)
  string(APPEND properties " ENVIRONMENT")
  foreach(pair IN LISTS ENVIRONMENT)
    quoted(q "${pair}")
    string(APPEND properties " ${q}")
  endforeach()
endif()
if(RUN_SERIAL)
  string(APPEND properties " RUN_SERIAL TRUE")
endif()
quoted(program "${TEST_EXECUTABLE}")
list(LENGTH LONG_SUITES long_count)

set(script "")
set(suite "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Parameterised tests carry their parameter after a " # " comment.
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line MATCHES "^  (.+)$")
    if(suite_is_long)
      set(name "${suite}.${CMAKE_MATCH_1}")
      quoted(qname "${name}")
      quoted(filter "--gtest_filter=${name}")
      string(APPEND script "add_test(${qname} ${program} ${filter} --gtest_also_run_disabled_tests)\n")
      # A skipped test says so in its output; a disabled one is listed and not run.
      set(extra "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] COST ${suite_cost}")
      if(CMAKE_MATCH_1 MATCHES "^DISABLED_")
        string(APPEND extra " DISABLED TRUE")
      endif()
      string(APPEND script "set_tests_properties(${qname} PROPERTIES ${properties} ${extra})\n")
    endif()
  elseif(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    # A suite made for parameters or types is named "Prefix/Suite" (or "Suite/0"): the list
    # names the suite itself.
    set(suite_is_long FALSE)
    set(position 0)
    foreach(long IN LISTS LONG_SUITES)
      if(suite STREQUAL long OR suite MATCHES "/${long}$")
        set(suite_is_long TRUE)
        math(EXPR suite_cost "1000 * (${long_count} - ${position})")
        break()
      endif()
      math(EXPR position "${position} + 1")
    endforeach()
    if(NOT suite_is_long)
      # One process for the suite. A test skipped inside it is not the suite's outcome,
      # so no skip expression here: the suite passes or fails on its tests' results.
      quoted(qname "${suite}.*")
      quoted(filter "--gtest_filter=${suite}.*")
      string(APPEND script "add_test(${qname} ${program} ${filter})\n")
      string(APPEND script "set_tests_properties(${qname} PROPERTIES ${properties})\n")
    endif()
  endif()
endforeach()

file(WRITE "${TEST_FILE}" "${script}")
