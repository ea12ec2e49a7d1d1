// VANTREL_XML_API marks what the engine's shared library exports; everything else stays inside it.
// A static library (the default) needs nothing. Windows programs using the shared library define
// VANTREL_XML_SHARED (the CMake package and the pkg-config file do it for them).
#pragma once

#if defined(_WIN32)
#if defined(VANTREL_XML_BUILDING_SHARED)
#define VANTREL_XML_API __declspec(dllexport)
#elif defined(VANTREL_XML_SHARED)
#define VANTREL_XML_API __declspec(dllimport)
#else
#define VANTREL_XML_API
#endif
#elif defined(__GNUC__)
#define VANTREL_XML_API __attribute__((visibility("default")))
#else
#define VANTREL_XML_API
#endif
