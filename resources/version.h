/* The product's version and publisher: the version resources of the program
   and of the language module, and the uninstall entry, all read them here.
   A release sets its own (scripts/release, docs/shipping.md): its build
   defines KVX_RELEASE_INFO and puts the header with the vendor's values on
   the include path; what that header leaves out keeps the default below. */
#ifndef KVX_RESOURCES_VERSION_H
#define KVX_RESOURCES_VERSION_H

#ifdef KVX_RELEASE_INFO
#include "release_info.h"
#endif

#ifndef KVX_VERSION_TEXT
#define KVX_VERSION_TEXT "1.0.0"
#define KVX_VERSION_MAJOR 1
#define KVX_VERSION_MINOR 0
#define KVX_VERSION_NUMBERS 1, 0, 0, 0
#endif
#ifndef KVX_PUBLISHER
#define KVX_PUBLISHER "The Kelvox project"
#endif
#define KVX_COPYRIGHT "Copyright (C) 2026 The Kelvox project"
/* KVX_URL_INFO_ABOUT and KVX_HELP_LINK have no default: the uninstall entry
   holds them only when a release gives them. */

#endif
