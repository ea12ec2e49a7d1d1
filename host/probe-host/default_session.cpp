/*
 * Holds the session script probe-host runs when no script path is given, as one UTF-8 string that
 * main parses with ParseScript exactly as it would a file, and prints unchanged for
 * --show-default. The script follows one add-in instance from connect through a settings change, a
 * saved state, a disconnect and a restoring connect. Along the way it checks flags, setup
 * documents and module strings, and it ends by expecting zero host references.
 */
#include "host/probe-host/default_session.h"

namespace probehost {

// A raw string with the delimiter `session`, so the script's quoted words and backslash escapes
// reach ParseScript as written; its `\r\n` escapes are decoded by SplitLine, not by the compiler.
const char kDefaultSession[] =
    R"session(# The turbo-trigger add-in's whole life with a simulated analyzer host.
instrument LogicAnalyzer
instance-name "Turbo Probe 1"
labels 7 CLK DATA0 DATA1 ADDR "TRIG(TZ)"

# Connect to module 7: the add-in agrees its instance name and adds "Properties...".
connect 7
expect flag 1
expect menu-items 1

# The default settings as the setup document.
get-property GetAllSetup
expect value "<Properties>\r\n<SpecialTurboModeInfo TurboTriggerMode='0'>\r\n<DataSideLabelsList/>\r\n<SDRLabelsList SDRClockEdge='0'/>\r\n<ClockGood Clock='2' QualValue='0'/>\r\n</SpecialTurboModeInfo>\r\n</Properties>\r\n"

# Enhanced trigger, DATA0 and DATA1 at double data rate, ADDR at single data rate on the falling
# edge, qualified by clock 3 high.
set-setup "<Properties><SpecialTurboModeInfo TurboTriggerMode='1'><DataSideLabelsList><DataLabel DataLabelName='DATA0'/><DataLabel DataLabelName='DATA1'/></DataSideLabelsList><SDRLabelsList SDRClockEdge='1'><SDRLabel SDRLabelName='ADDR'/></SDRLabelsList><ClockGood Clock='3' QualValue='2'/></SpecialTurboModeInfo></Properties>"
expect flag 1
expect module-string 7 HiddenKClkQual 8

get-property GetAllSetup
expect value "<Properties>\r\n<SpecialTurboModeInfo TurboTriggerMode='1'>\r\n<DataSideLabelsList>\r\n<DataLabel DataLabelName='DATA0'/>\r\n<DataLabel DataLabelName='DATA1'/>\r\n</DataSideLabelsList>\r\n<SDRLabelsList SDRClockEdge='1'>\r\n<SDRLabel SDRLabelName='ADDR'/>\r\n</SDRLabelsList>\r\n<ClockGood Clock='3' QualValue='2'/>\r\n</SpecialTurboModeInfo>\r\n</Properties>\r\n"

# Save the state in the host, then end the connection: the add-in resets the trigger on its way out.
save-state
expect flag 1
disconnect
expect module-string 7 HiddenKClkQual 0
release

# A new connection restores the saved state.
connect-restore
expect flag 1
get-property GetAllSetup
expect value "<Properties>\r\n<SpecialTurboModeInfo TurboTriggerMode='1'>\r\n<DataSideLabelsList>\r\n<DataLabel DataLabelName='DATA0'/>\r\n<DataLabel DataLabelName='DATA1'/>\r\n</DataSideLabelsList>\r\n<SDRLabelsList SDRClockEdge='1'>\r\n<SDRLabel SDRLabelName='ADDR'/>\r\n</SDRLabelsList>\r\n<ClockGood Clock='3' QualValue='2'/>\r\n</SpecialTurboModeInfo>\r\n</Properties>\r\n"
detach 7
disconnect
release
expect host-references 0
)session";

}  // namespace probehost
