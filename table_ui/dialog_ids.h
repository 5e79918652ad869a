// Numbers of the table's dialog templates (table_ui.rc) and of their controls.
#pragma once

#define IDD_TIMER_DIALOG 164
#define IDD_MESSAGE_DIALOG 180
