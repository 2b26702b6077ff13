// Included first in every C++ file built with GCC 12. Its -O3 inlining of
// libstdc++'s std::string reports -Wrestrict (GCC bug 105329) and
// -Wmaybe-uninitialized inside the header's own lines, at call sites that are
// fine. The pragmas cover <string> only: after the pop, project code is warned
// about as before.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <string>
#pragma GCC diagnostic pop
