/*
 * Hands the command line to XmlToolMain and exits with its status.
 */
#include "xml/tool/xmltool.h"

int main(int argc, char** argv) {
    return XmlToolMain(argc, argv);
}
