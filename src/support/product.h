// The product's names in one place: the files beside the program, the file
// types and shell extension classes, and the registry keys. The program, its
// tests, the demo and lngtool all spell them from here, so renaming one
// renames it everywhere. String literals, so that they join other literals
// (L"" KVX_... gives the wide form).
#pragma once

// Files beside the program.
#define KVX_MAIN_PROGRAM "Kelvox.exe"
#define KVX_HELP_FILE "kelvox.hlp"
// The same file as the group link has always named it (the link's target
// text is shown to the user as it stands).
#define KVX_HELP_LINK_TARGET "Kelvox.hlp"
#define KVX_MANUAL_FILE "Kvx.txt"
// The documents the completion screen opens.
#define KVX_LICENCE_FILE "license.txt"
#define KVX_PRICE_LIST_FILE "order.htm"
#define KVX_HELP_INDEX "kelvox.gid"
#define KVX_HELP_SEARCH_INDEX "kelvox.fts"
#define KVX_LIST_FILE "Uninstall.lst"
#define KVX_LANGUAGE_FILE "uninstall.lng"
#define KVX_LANGUAGE_MODULE "kvxlng.dll"
#define KVX_SHELL_MODULE_32 "kvxext.dll"
#define KVX_SHELL_MODULE_64 "kvxext64.dll"
// The new-file templates setup writes beside the program where none is.
#define KVX_OWN_TEMPLATE_FILE "kvxnew.dat"
#define KVX_ZIP_TEMPLATE_FILE "zipnew.dat"
// The self-removal script, in a folder of its own in the temporary folder
// (the NT family) or in the temporary folder itself (the 9x family).
#define KVX_SCRIPT_NAME "Uninstall_Kvx.Bat"
// The start of the name of that folder of its own.
#define KVX_SCRIPT_FOLDER_PREFIX "KvxUninstall-"
// The start of the names of the environment variables that hand the
// uninstall's end texts on to the script's /warning run.
#define KVX_END_TEXT_PREFIX "KvxUninstall"

// File types and the shell extension modules' classes, with the text of the
// class keys and of the approvals.
#define KVX_ARCHIVE_CLASS "Kelvox"
#define KVX_ZIP_CLASS "Kelvox.ZIP"
#define KVX_RECOVERY_CLASS "Kelvox.REV"
#define KVX_CLASS_ID_32 "{7A3C9E10-5B2D-4F61-9C07-2E8B4D6A1F30}"
#define KVX_CLASS_ID_64 "{7A3C9E10-5B2D-4F61-9C07-2E8B4D6A1F64}"
#define KVX_CLASS_NAME "Kelvox"
#define KVX_APPROVAL_TEXT "Kelvox shell extension"
// The product's key among the handlers every file, folder and drive shares.
#define KVX_HANDLER_NAME "Kelvox"

// Links and the program group.
#define KVX_GROUP_NAME "Kelvox"
#define KVX_LINK_NAME "Kelvox.lnk"

// The named mutex a setup or uninstall of the product holds for its whole
// run, so that two never work at once (no backslash: the session's own
// namespace, which every platform takes). The product's own GUID keeps the
// name apart from every other product's objects.
#define KVX_JOB_MUTEX "Kelvox setup and uninstall {3F9A45BD-0157-4038-96E2-5FF1F765D760}"

// Registry keys: the settings key under HKEY_CURRENT_USER, the rest under
// HKEY_LOCAL_MACHINE.
#define KVX_SETTINGS_KEY "Software\\Kelvox"
#define KVX_APP_PATH_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" KVX_MAIN_PROGRAM
#define KVX_UNINSTALL_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvox archiver"
#define KVX_APPROVED_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved"
