// A concrete add-in for tests: journals every operation the connection forwards to it, answers
// as configured, and can sweep every host service once with fixed arguments.
#pragma once

#include <string>
#include <vector>

#include "probe-addin/addin_base.h"

class RecordingAddIn : public CcvProbeAddInBase2 {
public:
    explicit RecordingAddIn(CcvProbeSystemConnection* connection);
    ~RecordingAddIn() override;

    bool Connect(std::int32_t module) override;
    void Activate(bool active) override;
    void Destroy() override;
    void OnMenuCommand(std::int32_t menu) override;
    void SetInstanceName(const std::u16string& name) override;
    bool AttachModule(std::int32_t module) override;
    void DetachModule(std::int32_t module) override;
    void NotifyValue(std::int32_t value) override;
    bool SetSetup(const std::u16string& setup) override;
    // "Answer" = "0" or "1" sets the answer of every yes/no operation.
    bool SetProperty(const std::u16string& name, const std::u16string& value) override;
    // "Journal": the journal, one line each; "ServiceSweep": RunServiceSweep's lines; "Echo": the
    // last SetSetup text. Other names: not found.
    bool GetProperty(const std::u16string& name, std::u16string& value) override;
    bool SaveState() override;
    bool RestoreState() override;
    bool QueryOption(std::int32_t value) override;
    bool QueryOption2(std::int32_t value) override;
    void NotifyValue2(std::int32_t value) override;
    void NotifyEvent() override;

    // Every journal line of every instance in this library, in order: "Activate 1", ...
    static std::vector<std::string>& Journal();
    // The live instance, if any.
    static RecordingAddIn* Live();
    // The answer of every yes/no operation.
    static bool& Answer();

private:
    void Note(const std::string& line);
    std::u16string lastSetup_;
};

// Calls every host service of both interfaces once, with fixed arguments, in slot order; one line
// per service with its name, its result and what came back.
std::vector<std::string> RunServiceSweep(const CcvProbeAddInBase2& addIn);
