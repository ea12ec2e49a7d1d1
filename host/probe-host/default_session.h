#pragma once

namespace probehost {

// The session probe-host runs without a script: the turbo-trigger add-in's whole life.
extern const char kDefaultSession[];

}  // namespace probehost
