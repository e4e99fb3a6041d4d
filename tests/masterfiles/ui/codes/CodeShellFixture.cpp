// The shell's test installation (a practice on either engine, scripted windows and boxes), shared
// with the shell's own tests rather than copied.
#include "../../../shell/ShellFixture.cpp"
