// Internal definitions shared by every subsystem of both libraries.
#ifndef TERNAVO_CORE_COMMON_H
#define TERNAVO_CORE_COMMON_H

// Returned by entry points that are declared but not implemented yet.
#define LMV_ERR_NOT_BUILT (-9999)
// Internal: nothing to work on; every feature entry turns it into 0.
#define LMV_ERR_NOTHING_TO_DO (-1001)
// LMV_ERR_NO_MEMORY of lumivelle.h, for core/ (which lies below that header).
#define TERNAVO_ERR_NO_MEMORY (-201)

// The maker's notice carried by every version record.
#define TERNAVO_NOTICE "Copyright (c) 2013 Ternavo Imaging. All rights reserved."

#endif
