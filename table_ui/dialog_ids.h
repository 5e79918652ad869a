// Numbers of the table's dialog templates (table_ui.rc) and of their controls.
#pragma once

#define IDD_TIMER_DIALOG 164
#define IDD_MESSAGE_DIALOG 180
#define IDD_ACTION_WORD_DIALOG 183
#define IDD_ACTION_SELECT_DIALOG 184
