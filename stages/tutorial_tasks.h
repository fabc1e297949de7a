// The tutorial's chain of tasks: the test of the current task, its instruction and success
// picture, the practice targets, the heroine's talk between the tasks and its hint pictures.
#pragma once

// Once per play frame, after the music manager: tests the current task, draws its
// instruction or the success picture, starts the next talk block 120 frames after a
// success, plays the requested sound and gives back one hit point.
void UpdateTutorialTask();
// The test of the combat task: a shot has hit, the melee combo reached its last step, a
// living enemy is being knocked back and one enemy has been defeated, not necessarily at once.
bool UpdateCombatTaskChecks();
// Removes every enemy of the field at once, without debris, items or score.
void ClearAllEnemies();
// Re-arms enemyGroups[0] with the current task's practice target whenever it is free.
void ArmPracticeTargets();

// Once per talk frame: false on the frame a talk block ends.
bool RunTutorialTalk();
// The hint pictures beside the talk, easing up from below and fading out after three seconds.
void DrawTutorialHints();

// The instruction of a step in code page 932 ("" for a step without one).
const char* TutorialInstructionText(int step);
// The code page 932 text of a talk line ("" for a line without text).
const char* TutorialTalkLineText(int line);
