/* The product's version and publisher: the version resources of the program
   and of the language module, and the uninstall entry, all read them here. */
#ifndef KVX_RESOURCES_VERSION_H
#define KVX_RESOURCES_VERSION_H

#define KVX_VERSION_NUMBERS 1, 0, 0, 0
#define KVX_VERSION_TEXT "1.0.0"
#define KVX_PUBLISHER "The Kelvox project"
#define KVX_COPYRIGHT "Copyright (C) 2026 The Kelvox project"

#endif
