// The host services, one row each: the add-in's name for the service, the host operation it calls,
// and the kinds of its parameters (host_call.h) in order. Rows are in slot order. The rows generate
// the add-in forms in CcvProbeAddInBase and CcvProbeAddInBase2; the interface declarations in
// interfaces.h are checked against them at compile time.
#pragma once

// GetInstanceName, the two-parameter ReportMessage, the second form of op 61 and IcvProbeSystem2
// op 10 have rules of their own and are written out in addin_base.h.
#define CV_PROBE_SYSTEM_SERVICES(X)                               \
    X(SystemOp1, Op1, LongInOut)                                  \
    X(AddMenuItem, AddMenuItem, Text, LongInOut)                  \
    X(ReportMessage, ReportMessage, Long, Long, Text)             \
    X(SystemOp5, Op5, LongInOut, Text, BoolIn)                    \
    X(SystemOp6, Op6, Text)                                       \
    X(SystemOp7, Op7, BoolIn, Text, Long, Long)                   \
    X(SystemOp8, Op8, BoolOut, Text, Long)                        \
    X(SystemOp9, Op9, BoolOut)                                    \
    X(SystemOp10, Op10, Long)                                     \
    X(StoreString, StoreString, Text, Text)                       \
    X(SystemOp12, Op12, Text, Long)                               \
    X(StoreLong, StoreLong, Text, Long)                           \
    X(SystemOp14, Op14, Text, Long, Long)                         \
    X(SystemOp15, Op15, Text, Long, Long)                         \
    X(SystemOp16, Op16, Text, BoolIn)                             \
    X(LoadString, LoadString, Text, TextOut)                      \
    X(SystemOp18, Op18, Text, LongInOut)                          \
    X(LoadLong, LoadLong, Text, LongInOut)                        \
    X(SystemOp20, Op20, Text, Long)                               \
    X(SystemOp21, Op21, Text, Long)                               \
    X(SystemOp22, Op22, Text, BoolOutNonZero)                     \
    X(SystemOp23, Op23, Text)                                     \
    X(ExecuteCommand, ExecuteCommand, Text, Text)                 \
    X(GetSystemString, GetSystemString, Text, TextOut)            \
    X(SystemOp26, Op26, Records26)                                \
    X(SystemOp27, Op27, Long)                                     \
    X(SystemOp28, Op28, Long)                                     \
    X(SystemOp29, Op29, Long, Text)                               \
    X(SystemOp30, Op30, Long, Text, Text)                         \
    X(SystemOp31, Op31, Long, Text, TextOut)                      \
    X(SystemOp32, Op32, Long, LongInOut)                          \
    X(SystemOp33, Op33, Long, Text)                               \
    X(SetModuleString, SetModuleString, Long, Text, Text)         \
    X(SystemOp35, Op35, Long, Text, TextOut)                      \
    X(SystemOp36, Op36, Long, LongInOut)                          \
    X(SystemOp37, Op37, Long, LongInOut)                          \
    X(SystemOp38, Op38, Long)                                     \
    X(SystemOp39, Op39, Long, Records39)                          \
    X(SystemOp40, Op40, Long, Long, BoolOut)                      \
    X(SystemOp41, Op41, Long, Long, LongInOut)                    \
    X(SystemOp42, Op42, Long, Long, LongInOut)                    \
    X(SystemOp43, Op43, Long, Long, LongInOut, LongInOut)         \
    X(SystemOp44, Op44, Long, Long)                               \
    X(SystemOp45, Op45, Long, Long)                               \
    X(SystemOp46, Op46, Long, Long, Text, Text, Text, Text)       \
    X(SystemOp47, Op47, Long, Long, Long, Text)                   \
    X(SystemOp48, Op48, Long, Records48)                          \
    X(SystemOp49, Op49, Long, Text, Text, LongInOut)              \
    X(SystemOp50, Op50, Long, Long)                               \
    X(SystemOp51, Op51, Long, Long, LabelRecordIn, LongInOut)     \
    X(SystemOp52, Op52, Long, Long, LabelRecordsIn)               \
    X(SystemOp53, Op53, Long, Long, Long)                         \
    X(GetModuleLabels, GetModuleLabels, Long, Long, LabelRecords) \
    X(SystemOp55, Op55, Long, Long)                               \
    X(SystemOp56, Op56, Long, Long, Long)                         \
    X(SystemOp57, Op57, Long, Long, Long)                         \
    X(SystemOp58, Op58, Long, Long, LongInOut, Long)              \
    X(SystemOp59, Op59, Long, Text)                               \
    X(SystemOp60, Op60, Long, Long, Long)                         \
    X(SystemOp61, Op61, Long, Long, LongInOut, PointerSized)

// The rows for IcvProbeSystem2, which CcvProbeAddInBase2 expands with System2Service as the
// getter. X(System2Op8, Op8, Long, LongInOut) becomes bool System2Op8(std::int32_t p1,
// std::int32_t& p2) const, returning CallHost<IcvProbeSystem2, &IcvProbeSystem2::Op8, Long,
// LongInOut>(System2Service(), p1, p2). Op 10 is not listed because System2Op10 is written out
// with NameOut, and System2Op9 has no kinds, so it passes the host only the flag.
#define CV_PROBE_SYSTEM2_SERVICES(X)        \
    X(System2Op1, Op1, Long, Long)          \
    X(System2Op2, Op2, Records26)           \
    X(System2Op3, Op3, Long)                \
    X(System2Op4, Op4, Long)                \
    X(System2Op5, Op5, Long, Text)          \
    X(System2Op6, Op6, Long, Text, Text)    \
    X(System2Op7, Op7, Long, Text, TextOut) \
    X(System2Op8, Op8, Long, LongInOut)     \
    X(System2Op9, Op9)                      \
    X(System2Op11, Op11, BoolOut)           \
    X(System2Op12, Op12, Text, Text, LongInOut)

// Parameter and argument lists from a list of kinds (at most six).
#define CV_PP_CAT(a, b) CV_PP_CAT_(a, b)
// The second level lets arguments such as CV_PP_COUNT(...) expand before ## pastes them; pasting
// in CV_PP_CAT itself would produce CV_PP_PARAMS_CV_PP_COUNT.
#define CV_PP_CAT_(a, b) a##b
// Counts by shifting a number list: (Text, Long) becomes CV_PP_COUNT_(Text, Long, 6, 5, 4, 3, 2,
// 1, 0), whose seventh argument is 2. With no kinds, __VA_OPT__ drops the comma, the list starts
// at 6 and the seventh argument is 0.
#define CV_PP_COUNT(...) CV_PP_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 6, 5, 4, 3, 2, 1, 0)
// Picks whatever lands in the seventh place; the trailing parameter absorbs the rest of the
// numbers.
#define CV_PP_COUNT_(_1, _2, _3, _4, _5, _6, n, ...) n
// Pastes the count onto CV_PP_PARAMS_ and applies the result to the kinds, so (Text, LongInOut)
// gives ::cv::marshal::Text::Param p1, ::cv::marshal::LongInOut::Param p2, that is
// std::u16string_view p1, std::int32_t& p2.
#define CV_PP_PARAMS(...) CV_PP_CAT(CV_PP_PARAMS_, CV_PP_COUNT(__VA_ARGS__))(__VA_ARGS__)
// A row with no kinds, such as System2Op9, gets an empty parameter list.
#define CV_PP_PARAMS_0()
// Parameters are named by position so that CV_PP_ARGS can forward them without knowing the kinds.
#define CV_PP_PARAMS_1(a) ::cv::marshal::a::Param p1
#define CV_PP_PARAMS_2(a, b) CV_PP_PARAMS_1(a), ::cv::marshal::b::Param p2
#define CV_PP_PARAMS_3(a, b, c) CV_PP_PARAMS_2(a, b), ::cv::marshal::c::Param p3
#define CV_PP_PARAMS_4(a, b, c, d) CV_PP_PARAMS_3(a, b, c), ::cv::marshal::d::Param p4
#define CV_PP_PARAMS_5(a, b, c, d, e) CV_PP_PARAMS_4(a, b, c, d), ::cv::marshal::e::Param p5
// Six is the longest list defined, matching SystemOp46 with six kinds; a row with seven kinds
// would paste a kind name where the count belongs.
#define CV_PP_PARAMS_6(a, b, c, d, e, f) CV_PP_PARAMS_5(a, b, c, d, e), ::cv::marshal::f::Param p6
// Needs only the count, so it pastes to an object-like CV_PP_ARGS_n and never applies it to the
// kinds; the names line up with those from CV_PP_PARAMS.
#define CV_PP_ARGS(...) CV_PP_CAT(CV_PP_ARGS_, CV_PP_COUNT(__VA_ARGS__))
#define CV_PP_ARGS_0
#define CV_PP_ARGS_1 p1
#define CV_PP_ARGS_2 p1, p2
#define CV_PP_ARGS_3 p1, p2, p3
#define CV_PP_ARGS_4 p1, p2, p3, p4
#define CV_PP_ARGS_5 p1, p2, p3, p4, p5
#define CV_PP_ARGS_6 p1, p2, p3, p4, p5, p6
// Produces the kinds as extra template arguments for CallHost; __VA_OPT__ makes an empty list
// expand to nothing, so no CV_PP_KINDS_0 is needed.
#define CV_PP_KINDS(...) __VA_OPT__(CV_PP_KINDS_(__VA_ARGS__))
#define CV_PP_KINDS_(...) CV_PP_CAT(CV_PP_KINDS_, CV_PP_COUNT(__VA_ARGS__))(__VA_ARGS__)
// Each kind carries its own leading comma so the list can follow &Iface::Method directly: (Long,
// Text) gives , ::cv::marshal::Long , ::cv::marshal::Text.
#define CV_PP_KINDS_1(a) , ::cv::marshal::a
#define CV_PP_KINDS_2(a, b) CV_PP_KINDS_1(a) CV_PP_KINDS_1(b)
#define CV_PP_KINDS_3(a, b, c) CV_PP_KINDS_2(a, b) CV_PP_KINDS_1(c)
#define CV_PP_KINDS_4(a, b, c, d) CV_PP_KINDS_3(a, b, c) CV_PP_KINDS_1(d)
#define CV_PP_KINDS_5(a, b, c, d, e) CV_PP_KINDS_4(a, b, c, d) CV_PP_KINDS_1(e)
#define CV_PP_KINDS_6(a, b, c, d, e, f) CV_PP_KINDS_5(a, b, c, d, e) CV_PP_KINDS_1(f)

// One add-in form: `bool Name(params...)` calling `Iface::Method` through CallHost.
#define CV_DEFINE_HOST_SERVICE(ServiceGetter, Iface, Name, Method, ...)                 \
    bool Name(CV_PP_PARAMS(__VA_ARGS__)) const {                                        \
        return ::cv::marshal::CallHost<Iface, &Iface::Method CV_PP_KINDS(__VA_ARGS__)>( \
            ServiceGetter() __VA_OPT__(, ) CV_PP_ARGS(__VA_ARGS__));                    \
    }
