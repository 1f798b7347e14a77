# Writes INPUT as a C++ raw string constant `k<NAME>Wgsl`-style header; used for shader files.
file(READ ${INPUT} text)
string(MAKE_C_IDENTIFIER ${NAME} id)
file(WRITE ${OUTPUT} "#pragma once\n// Generated from ${NAME}.wgsl by the build.\ninline constexpr const char* kWgsl_${id} = R\"__wgsl__(${text})__wgsl__\";\n")
