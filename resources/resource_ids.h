/* Identifiers shared by the program's resources and its code. */
#pragma once

#define IDS_DISPLAY_NAME 5101
#define IDS_HELP_LINK 5102
#define IDS_MANUAL_LINK 5103
#define IDS_CAPTION 5104
#define IDS_UNINSTALL_DONE 5105
#define IDS_DELETE_BY_HAND 5106
#define IDS_CONFIRM 5107
#define IDS_CANNOT_OPEN_LIST 5108
#define IDS_ARCHIVE_TYPE 5109
#define IDS_ZIP_TYPE 5110
#define IDS_RECOVERY_TYPE 5111
#define IDS_HOME_PAGE 5112
#define IDS_LINK_DESCRIPTION 5113
#define IDS_RESTART_NEEDED 5114
#define IDS_JOB_RUNNING 5115
#define IDS_UNUSABLE_PLACE 5116
#define IDS_FOLDER_NOT_ENTERED 5117
#define IDS_REGISTRATION_LEFT 5118
#define IDS_SETUP_INCOMPLETE 5119
#define IDS_UNSPELLABLE_PLACE 5120
#define IDS_SETUP_WITHOUT_LIST 5121
/* The last string id: every module carries each id up to it. */
#define IDS_LAST_STRING IDS_SETUP_WITHOUT_LIST

/* Dialog templates are named by string (SETUPDLG, CONTEXTITEMS, DONEDLG), so
   those names must stay undefined here. Control ids are per dialog: the same
   number may serve different controls in different dialogs. */
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

/* SETUPDLG: file associations. */
#define IDC_ASSOC_KVX 5101
#define IDC_ASSOC_ZIP 5102
#define IDC_ASSOC_CAB 5103
#define IDC_ASSOC_ARJ 5104
#define IDC_ASSOC_LZH 5105
#define IDC_ASSOC_ACE 5106
#define IDC_ASSOC_7Z 5107
#define IDC_ASSOC_TAR 5108
#define IDC_ASSOC_GZ 5109
#define IDC_ASSOC_UUE 5110
#define IDC_ASSOC_BZ2 5111
#define IDC_ASSOC_JAR 5112
#define IDC_ASSOC_ISO 5113
#define IDC_ASSOC_Z 5114
/* SETUPDLG: interface and shell integration. */
#define IDC_SHORTCUT_DESKTOP 5115
#define IDC_SHORTCUT_START_MENU 5116
#define IDC_PROGRAM_GROUP 5117
#define IDC_SHELL_INTEGRATION 5118
#define IDC_CASCADED_MENU 5119
#define IDC_MENU_ICONS 5120
#define IDC_SELECT_ALL 5121
#define IDC_SETUP_EXPLANATION 5122
#define IDC_CONTEXT_ITEMS 5123

/* CONTEXTITEMS: one check box per context menu item. */
#define IDC_ITEM_EXTRACT 101
#define IDC_ITEM_EXTRACT_HERE 102
#define IDC_ITEM_EXTRACT_TO_FOLDER 103
#define IDC_ITEM_EXTRACT_EACH 104
#define IDC_ITEM_OPEN_SFX 105
#define IDC_ITEM_ADD 106
#define IDC_ITEM_ADD_TO_NAME 107
#define IDC_ITEM_COMPRESS_TO_NAME_EMAIL 108
#define IDC_ITEM_COMPRESS_EMAIL 109
#define IDC_ITEM_TEST 110
#define IDC_ITEM_CONVERT 111

/* DONEDLG. */
#define IDC_DONE_FOLDER 5101
#define IDC_DONE_RUN 5102
#define IDC_DONE_READ_HELP 5103
#define IDC_DONE_LICENCE 5104
#define IDC_DONE_PRICE_LIST 5105
#define IDC_DONE_HOME_PAGE 5106
#define IDC_DONE_THANKS 5107
#define IDC_DONE_UNINSTALL_NOTE 5108
#define IDC_DONE_LATEST_VERSION 5109
