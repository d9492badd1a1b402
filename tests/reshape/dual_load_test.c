/* Both libraries in one process, the stand-alone one loaded first and global:
 * each reports its own reshape version. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "engine/lumivelle.h"
#include "reshape/renuvo.h"

/* Defined in the translation unit that includes both headers. The prototype is repeated by hand
   here, so a change of signature must be made in both places. */
int BothHeadersRecordSizes(void);

/* The two queries differ in ownership: this one fills a record of the caller's, the next returns a
   pointer to a record that the library keeps. */
typedef void (*GetVersionFn)(LmvVersion *);
typedef const LmvVersion *(*GetRenuvoFn)(void);

/* Returns 1 on a mismatch and 0 otherwise, so main can add the results up. */
static int Check(const char *what, const LmvVersion *v, int build, const char *version, const char *date) {
    if (v == NULL || v->major != 1 || v->minor != 2 || v->revision != 0 || v->build != build ||
        strcmp(v->version, version) != 0 || strcmp(v->date, date) != 0) {
        fprintf(stderr, "%s: wrong version\n", what);
        return 1;
    }
    return 0;
}

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    /* The sizes hold for 64-bit pointers: 24 is four 32-bit fields plus a pointer, and 40 includes
       the padding after the two counts in RnvFaces. */
    if (BothHeadersRecordSizes() != 24 + 40 + 16 + 8) return 3;
    /* RTLD_GLOBAL offers this library's symbols to whatever is loaded later. If the second library
       resolved its own reshape names through that scope, it would report build 7 instead of 5. */
    void *renuvo = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
    if (renuvo == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 4;
    }
    void *lumivelle = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (lumivelle == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 5;
    }
    GetVersionFn getVersion;
    GetRenuvoFn getRenuvo;
    void *sym = dlsym(renuvo, "RNV_GetVersion");
    memcpy(&getVersion, &sym, sizeof(getVersion)); /* POSIX: data and code pointers agree */
    sym = dlsym(lumivelle, "LMV_GetRenuvoVersion");
    memcpy(&getRenuvo, &sym, sizeof(getRenuvo));
    if (getVersion == NULL || getRenuvo == NULL) return 6;
    LmvVersion v;
    getVersion(&v);
    int failures = Check("renuvo", &v, 7, "1.2.0.7", "04/18/2013");
    failures += Check("lumivelle", getRenuvo(), 5, "1.2.0.5", "02/06/2013");
    /* Asked again after the second library has answered, to show that neither call disturbed the
       other's version. */
    getVersion(&v);
    failures += Check("renuvo again", &v, 7, "1.2.0.7", "04/18/2013");
    /* Closed only after the last check, because the record behind getRenuvo and its strings live
       in the library. */
    dlclose(lumivelle);
    dlclose(renuvo);
    return failures;
}
