/*
 * Defines the field-object group and chain pools, both starting zeroed and inactive.
 */
#include "state/field_objects.h"

FieldObjectGroup fieldObjectGroups[FIELD_OBJECT_GROUP_COUNT];
Chain chains[CHAIN_COUNT];
