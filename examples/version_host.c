/* Prints the version records of both libraries, as a host sees them. */
#include <stdio.h>

#include "lumivelle.h"
#include "renuvo.h"

/* A NULL record prints nothing, so an absent version just leaves out its row. */
static void print_version(const char *what, const LmvVersion *v) {
    if (v == NULL) return;
    printf("%-28s %d.%d.%d.%d  %-28s %s\n", what, v->major, v->minor, v->revision, v->build,
           v->version, v->date);
}

/* Uses fputs, so a percent sign in a message is printed as it stands, and no newline is added. */
static void print_log(const char *message) { fputs(message, stdout); }

int main(void) {
    /* Installed before LMV_Create so that the hook is already in place while the engine is being
       created. */
    LMV_SetPrintf(print_log);
    LmvEngine *engine = NULL;
    int32_t rc = LMV_Create(NULL, NULL, &engine);
    if (rc != 0) {
        fprintf(stderr, "LMV_Create failed: %d\n", rc);
        LMV_Release(engine);
        return 1;
    }
    printf("\nternavo_lumivelle:\n");
    print_version("engine", LMV_GetHalvernVersion());
    print_version("skin engine", LMV_GetMorvaneVersion());
    print_version("skin segmentation", LMV_GetOrlameVersion());
    print_version("makeup engine", LMV_GetPigmoraVersion());
    print_version("reshape (built in)", LMV_GetRenuvoVersion());
    /* Unlike the getters above, which return a pointer, RNV_GetVersion fills a record owned by the
       caller, so it has to run before the fields are read. */
    LmvVersion reshape;
    RNV_GetVersion(&reshape);
    printf("ternavo_renuvo:\n");
    print_version("reshape (stand-alone)", &reshape);
    printf("notice: %s\n", reshape.notice);
    LMV_Release(engine);
    return 0;
}
