# Writes the KWin script into a C++ source as one raw string.
file(READ ${INPUT} text)
file(WRITE ${OUTPUT} "// Generated from vesk_bridge.js.\n#include \"platform/kwin/kwin_window_system.h\"\n\nnamespace vesk::kwin {\n\nstd::string_view bridgeScript() {\n    return R\"vesk_script(${text})vesk_script\";\n}\n\n} // namespace vesk::kwin\n")
