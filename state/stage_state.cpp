/*
 * Defines the current stage's boss records, parts, props, decorations, snow, trail and ground
 * tint. It also defines the run's per-stage results and the talk and sprite state. Everything
 * starts zeroed.
 */
#include "state/stage_state.h"

BossRecord bossRecords[BOSS_RECORD_COUNT];
BossPart bossParts[BOSS_PART_COUNT];
StageProp stageProps[STAGE_PROP_COUNT];
FieldDecor fieldDecor[FIELD_DECOR_COUNT];
SnowFlake snowFlakes[SNOW_FLAKE_COUNT];
Vector3 boss3HeadTrail[BOSS3_HEAD_TRAIL_COUNT];
ColourRgb groundTint;

// Each array has one entry per stage, indexed like stageIndex over the seven stages.
int32_t runStageScore[RUN_STAGE_COUNT];
int32_t runStageRank[RUN_STAGE_COUNT];
int32_t runStageEliminatedAll[RUN_STAGE_COUNT];
int32_t runStageNoDamage[RUN_STAGE_COUNT];

uint8_t stageCleared;

uint8_t talkActive;
int32_t talkLine;
// The talk line being shown, at most 99 characters plus its terminator.
char talkText[TALK_TEXT_SIZE];
int32_t talkAdvanceAge;
int32_t talkBoxWidth;
TalkPortrait leftPortrait;
TalkPortrait rightPortrait;
SpriteSlot spriteSlots[SPRITE_SLOT_COUNT];
