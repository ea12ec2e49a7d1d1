// xmltool's command line as a function, so that it can be run in-process.
#pragma once

// argv[0] is the program name; returns the exit status.
int XmlToolMain(int argc, char** argv);
