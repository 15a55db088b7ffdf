// An include that points the wrong way between the layers must not compile. The file
// is compiled with the shell's include roots: case 0 includes a header of the shell's
// own and one of the layer below, and compiles; case 1 includes a form, a layer above
// the shell; case 2 includes a part of the Qt platform, which implements the shell.

#if BROKEN_CASE == 0
#include "descriptions/Form1.h"
#include "shell/FormRegistry.h"
#elif BROKEN_CASE == 1
#include "forms/Form1.h"
#elif BROKEN_CASE == 2
#include "platform/qt/textbox/TextBox.h"
#endif
