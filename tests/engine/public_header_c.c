/* The public headers compile as plain C, together and in either order. */
#include "reshape/renuvo.h"
#include "engine/lumivelle.h"

#include <stddef.h>

/* Checks at compile time that the public structures keep fixed sizes and field offsets when the
   headers are read as C. */
_Static_assert(sizeof(LmvImage) == 64, "LmvImage");
_Static_assert(offsetof(LmvImage, pitch) == 48, "LmvImage.pitch");
_Static_assert(sizeof(LmvFaces) == 164, "LmvFaces");
_Static_assert(sizeof(LmvModel) == 128, "LmvModel");
_Static_assert(offsetof(LmvModel, name) == 92, "LmvModel.name");
_Static_assert(sizeof(LmvParam) == 464, "LmvParam");
_Static_assert(sizeof(RnvImage) == 24, "RnvImage");
_Static_assert(offsetof(RnvImage, data) == 16, "RnvImage.data");
_Static_assert(sizeof(RnvFaces) == 40, "RnvFaces");
_Static_assert(sizeof(LmvVersion) == 40, "LmvVersion");

/* The separate prototype keeps compilers quiet that warn about an external function defined
   without an earlier declaration. */
int ternavo_c_header_probe(void);
int ternavo_c_header_probe(void) {
    LmvParam p = {0};
    p.eyeShadow.levels.count = 1;
    return p.eyeShadow.levels.count + (int)sizeof(LmvCreateParam);
}
