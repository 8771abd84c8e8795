// D3DX's texture loader answers with a result code alone.
#include "platform/d3dx9.h"

namespace platform::d3dx {

const char* FileLoadErrorText() {
    return "D3DX cannot read the file as a picture: it is missing or unreadable, or not in a format D3DX "
           "reads (BMP, JPEG, PNG, TGA, DDS, DIB, HDR, PFM, PPM)";
}

}  // namespace platform::d3dx
