/*
 * Holds the loaded settings and the records of play, one instance each.
 */
#include "state/saved_records.h"

ConfigRecord config;
SaveRecord saveData;
