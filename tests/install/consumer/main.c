/* A host linked against both installed libraries. */
#include <stdio.h>

#include <lumivelle.h>
#include <renuvo.h>

/* The exit status carries the outcome: 1 when creation fails, otherwise whatever the release
   returns, so a failed release fails the run as well. */
int main(void) {
    LmvEngine *engine = NULL;
    if (LMV_Create(NULL, NULL, &engine) != 0) return 1;
    LmvVersion standalone;
    RNV_GetVersion(&standalone);
    const LmvVersion *own = LMV_GetHalvernVersion();
    printf("%d.%d.%d.%d %s %s\n", own->major, own->minor, own->revision, own->build,
           LMV_GetRenuvoVersion()->version, standalone.version);
    return LMV_Release(engine);
}
