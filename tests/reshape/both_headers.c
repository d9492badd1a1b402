/* Both public headers in one C translation unit, reshape header first. */
#include "reshape/renuvo.h"
#include "engine/lumivelle.h"
#include "reshape/renuvo.h"

int BothHeadersRecordSizes(void) {
    RnvImage img = {0, 0, 0, 0, 0};
    RnvFaces faces = {0, 0, 0, 0, 0};
    LmvVersion v;
    (void)v;
    return (int)(sizeof(img) + sizeof(faces) + sizeof(LmvRect) + sizeof(LmvPoint));
}
