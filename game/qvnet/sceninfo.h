// The scenario catalogue of the lobby: the scenario folders named in "netscen.lst", each described
// by its info script, which stays loaded while the scenario is listed and answers every question
// the lobby asks about it (names, start script, default settings, ships, setting steps). Rebuilt
// each time the network window opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ScriptProgram;
struct ScriptCallArg;
struct ScriptCallResult;

constexpr int kScenarioCampaign = 0;
constexpr int kScenarioQuickMatch = 1;
constexpr int kScenarioNone = 2;
// Kinds a scenario may be catalogued under; an info script naming another is refused.
constexpr int kScenarioKinds = 16;
// Longest folder name of the list, in bytes.
constexpr size_t kScenarioNameMax = 255;

// Calls a procedure of the program by name (case ignored) to its end: true with the result when
// the procedure exists and ran; false when it is missing or could not run.
bool ScenarioCall(ScriptProgram* program, const char* procedure, const ScriptCallArg* args, int count,
                  ScriptCallResult* result);
// Answered only when the result is a string (1) or an integer (3).
bool ScenarioCallString(ScriptProgram* program, const char* procedure, const ScriptCallArg* args, int count,
                        std::string* out);
bool ScenarioCallInt(ScriptProgram* program, const char* procedure, const ScriptCallArg* args, int count,
                     int32_t* out);

class ScenarioData {
public:
    // Takes the info script.
    explicit ScenarioData(ScriptProgram* program);
    ScenarioData(const ScenarioData&) = delete;
    ScenarioData& operator=(const ScenarioData&) = delete;
    virtual ~ScenarioData();

    std::string GetName() const;
    std::string GetDesc() const;
    std::string GetStartScript() const;
    int GetDefaultDiff() const;
    // The script adds the ships that may be bought to the game settings.
    bool GetShips() const;
    bool CanStartGame() const;
    int GetDefaultVictoryCondition() const;
    int GetDefaultTimeLimit() const;
    int GetDefaultKills() const;
    int GetDefaultGameType() const;
    bool GetDefaultBasesRepair() const;
    bool GetDefaultTeamsSharePoints() const;
    // -1: unlimited.
    int GetDefaultMaxShipPointValue() const;
    int ModifyTimeLimit(int current, bool increase) const;
    int ModifyKills(int current, bool increase) const;
    int ModifyMaxShipPointValue(int current, bool increase) const;

    ScriptProgram* Program() const { return program_; }

private:
    std::string String(const char* procedure, const char* fallback) const;
    int32_t Int(const char* procedure, int32_t fallback) const;
    bool Modify(const char* procedure, int current, bool increase, int32_t* out) const;

    ScriptProgram* program_;
};

class CampaignData : public ScenarioData {
public:
    using ScenarioData::ScenarioData;
};

class QuickMatchData : public ScenarioData {
public:
    using ScenarioData::ScenarioData;
};

using ScenarioNameFn = void (*)(const char* name);

class ScenarioCatalog {
public:
    // Forgets everything, reads "netscen.lst" and loads every listed folder's info script.
    void Reload();
    // Destroys every scenario and forgets the names.
    void Clear();
    int Count(int kind) const;
    int DefaultKind() const;
    // Callers pass an index below Count.
    CampaignData* Campaign(int index) const;
    QuickMatchData* QuickMatch(int index) const;
    // Kinds 0 and 1 only; null otherwise or outside the list.
    ScenarioData* ByKind(int kind, int index) const;
    // Calls callbacks[kind] with the name of every scenario of that kind, kinds ascending.
    void ForEachName(const ScenarioNameFn* callbacks, int count) const;
    const std::vector<std::string>& Names() const { return names_; }

private:
    void LoadFolder(const std::string& name);

    std::vector<std::string> names_;
    std::vector<std::vector<std::unique_ptr<ScenarioData>>> kinds_;
};

ScenarioCatalog& scenarioCatalog();

// The folder names of a list text: tokens between NUL, line feed, carriage return and blank, in
// order. A token longer than kScenarioNameMax is skipped.
void scenarioListParse(const uint8_t* data, size_t size, std::vector<std::string>* names);
