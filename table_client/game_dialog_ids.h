// Numbers of the game's own dialog templates (game_dialogs.rc) and of their controls.
#pragma once

#define IDD_STYLE_DIALOG 107
#define IDD_MAP_DIALOG 201
#define IDD_SET_DIALOG 250

#define IDC_ITEM_LIST 169
#define IDC_RANDOM_MAP 202
#define IDC_STYLE_PICTURE 203
#define IDC_SOUND_BOX 251
