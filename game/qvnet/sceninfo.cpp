// The scenario catalogue: the list file, the info scripts and the queries answered by them.
#include "game/qvnet/sceninfo.h"

#include <vector>

#include "game/script/interpret.h"
#include "game/base/tracked.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace {

constexpr int kTimeStep = 5;
constexpr int kTimeLow = 10;
constexpr int kTimeHigh = 90;
constexpr int kKillsLow = 1;
constexpr int kKillsHigh = 50;
constexpr int kPointsStep = 5;
constexpr int kPointsLow = 5;
constexpr int kPointsHigh = 50;
constexpr int kUnlimited = -1;

bool separator(int c)
{
    return c == 0 || c == '\n' || c == '\r' || c == ' ';
}

}  // namespace

// False when the program or the procedure is absent, with *result not written, or when the call
// leaves the kind at 0. Scripts may therefore omit procedures and get defaults. The wrappers below
// read kind 1 as text and kind 3 as an integer.
bool ScenarioCall(ScriptProgram* program, const char* procedure, const ScriptCallArg* args, int count,
                  ScriptCallResult* result)
{
    if (program == nullptr) {
        return false;
    }
    const int32_t proc = interpretFindProc(program, procedure);
    if (proc < 0) {
        return false;
    }
    // The interpreter takes its arguments from a fresh array.
    std::vector<ScriptCallArg> copy(args, args + (args != nullptr && count > 0 ? count : 0));
    // The result record is left untouched by a call that did not run to its end.
    *result = ScriptCallResult{};
    interpretCallWithResult(program, proc, result, copy.empty() ? nullptr : copy.data(),
                            static_cast<int>(copy.size()));
    return result->kind != 0;
}

// The text is copied into *out; a null text counts as an empty answer, not as a failure. On false
// *out keeps its value.
bool ScenarioCallString(ScriptProgram* program, const char* procedure, const ScriptCallArg* args, int count,
                        std::string* out)
{
    ScriptCallResult result{};
    if (!ScenarioCall(program, procedure, args, count, &result) || result.kind != 1) {
        return false;
    }
    *out = result.text != nullptr ? result.text : "";
    return true;
}

// An answer of another kind is refused rather than converted, and *out keeps its value.
bool ScenarioCallInt(ScriptProgram* program, const char* procedure, const ScriptCallArg* args, int count,
                     int32_t* out)
{
    ScriptCallResult result{};
    if (!ScenarioCall(program, procedure, args, count, &result) || result.kind != 3) {
        return false;
    }
    *out = result.i;
    return true;
}

// Takes over the program, which the destructor frees, so the caller must not free it and no second
// object may own it.
ScenarioData::ScenarioData(ScriptProgram* program) : program_(program) {}

ScenarioData::~ScenarioData()
{
    if (program_ != nullptr) {
        interpretFreeProgram(program_);
    }
}

// The fallback covers a missing program, a missing procedure and an answer that is not text; an
// empty text from the script is kept. fallback must not be null.
std::string ScenarioData::String(const char* procedure, const char* fallback) const
{
    std::string value;
    return ScenarioCallString(program_, procedure, nullptr, 0, &value) ? value : std::string(fallback);
}

int32_t ScenarioData::Int(const char* procedure, int32_t fallback) const
{
    int32_t value = 0;
    return ScenarioCallInt(program_, procedure, nullptr, 0, &value) ? value : fallback;
}

// Asks the script for the next value, passing the current one and 1 for up or 0 for down. On false
// the caller applies its own stepping.
bool ScenarioData::Modify(const char* procedure, int current, bool increase, int32_t* out) const
{
    ScriptCallArg args[2] = {};
    args[0].kind = 3;
    args[0].i = current;
    args[1].kind = 3;
    args[1].i = increase ? 1 : 0;
    return ScenarioCallInt(program_, procedure, args, 2, out);
}

std::string ScenarioData::GetName() const
{
    return String("mscenarioGetName", "Missing");
}

std::string ScenarioData::GetDesc() const
{
    return String("mscenarioGetDesc", "Missing");
}

std::string ScenarioData::GetStartScript() const
{
    return String("mscenarioGetStartScript", "network.int");
}

int ScenarioData::GetDefaultDiff() const
{
    return Int("mscenarioGetDefaultDiff", 2);
}

bool ScenarioData::GetShips() const
{
    return Int("mscenarioGetShips", 0) != 0;
}

bool ScenarioData::CanStartGame() const
{
    return Int("mscenarioCanStartGame", 1) != 0;
}

int ScenarioData::GetDefaultVictoryCondition() const
{
    return Int("mscenarioGetDefaultVictoryCondition", 0);
}

// The cast keeps the low 16 bits: a script answer of 70000 comes back as 4464.
int ScenarioData::GetDefaultTimeLimit() const
{
    return static_cast<int16_t>(Int("mscenarioGetDefaultTimeLimit", 90));
}

int ScenarioData::GetDefaultKills() const
{
    return static_cast<int16_t>(Int("mscenarioGetDefaultKills", 10));
}

int ScenarioData::GetDefaultGameType() const
{
    return Int("mscenarioGetDefaultGameType", 0);
}

bool ScenarioData::GetDefaultBasesRepair() const
{
    return Int("mscenarioGetDefaultBasesRepair", 1) != 0;
}

bool ScenarioData::GetDefaultTeamsSharePoints() const
{
    return Int("mscenarioGetDefaultTeamsSharePoints", 1) != 0;
}

// Not cut to 16 bits like the time and kill limits; a script without an answer means no limit.
int ScenarioData::GetDefaultMaxShipPointValue() const
{
    return Int("mscenarioGetDefaultMaxShipPointValue", kUnlimited);
}

int ScenarioData::ModifyTimeLimit(int current, bool increase) const
{
    int32_t value = 0;
    if (Modify("mscenarioModifyTimeLimit", current, increase, &value)) {
        return static_cast<int16_t>(value);
    }
    // 10..90 minutes in steps of 5, wrapping at both ends.
    const int next = current + (increase ? kTimeStep : -kTimeStep);
    // From 90 up, 95 is past the end and gives 10; from 10 down, 5 gives 90. A value between the
    // steps keeps its offset, 12 going up to 17. Script answers above skip this range check.
    if (next < kTimeLow) {
        return kTimeHigh;
    }
    return next > kTimeHigh ? kTimeLow : next;
}

int ScenarioData::ModifyKills(int current, bool increase) const
{
    int32_t value = 0;
    if (Modify("mscenarioModifyKills", current, increase, &value)) {
        return static_cast<int16_t>(value);
    }
    const int next = current + (increase ? 1 : -1);
    if (next < kKillsLow) {
        return kKillsHigh;
    }
    return next > kKillsHigh ? kKillsLow : next;
}

int ScenarioData::ModifyMaxShipPointValue(int current, bool increase) const
{
    int32_t value = 0;
    if (Modify("mscenarioModifyMaxShipPointValue", current, increase, &value)) {
        return value;
    }
    // Unlimited sits between 50 and 5 on the ring.
    if (current == kUnlimited) {
        return increase ? kPointsLow : kPointsHigh;
    }
    // Stepping off either end lands on unlimited first: 50 up gives 55 and so -1, and the next
    // step up gives 5.
    const int next = current + (increase ? kPointsStep : -kPointsStep);
    return next < kPointsLow || next > kPointsHigh ? kUnlimited : next;
}

ScenarioCatalog& scenarioCatalog()
{
    // Made on first use and never destroyed: a program that ends from inside the lobby (exit with
    // the catalogue loaded) would otherwise free the scenarios' scripts from a static destructor,
    // into an interpreter whose tables other static destructors have already freed. The network
    // shut-down empties it while the interpreter stands; the process's end takes what is left.
    static ScenarioCatalog* const catalog = new ScenarioCatalog;
    return *catalog;
}

// Appends to names without dropping repeats, so a folder listed twice is loaded twice. Runs of
// separators, such as a carriage return and line feed, leave an empty token that finish ignores.
void scenarioListParse(const uint8_t* data, size_t size, std::vector<std::string>* names)
{
    std::string token;
    bool tooLong = false;
    auto finish = [&]() {
        if (tooLong) {
            // A cut name would load another folder than the one meant.
            debug_print("ScenarioCatalog: a name longer than %zu bytes is skipped\n", kScenarioNameMax);
        } else if (!token.empty()) {
            names->push_back(token);
        }
        token.clear();
        tooLong = false;
    };
    for (size_t i = 0; i < size; ++i) {
        const int c = data[i];
        if (separator(c)) {
            finish();
        } else if (token.size() < kScenarioNameMax) {
            token.push_back(static_cast<char>(c));
        } else {
            // A name of exactly kScenarioNameMax bytes still passes; one byte more sets the flag,
            // which lasts until the next separator.
            tooLong = true;
        }
    }
    finish();
}

// Destroying the entries frees their scripts, so the interpreter must still be up, and pointers
// got from ByKind, Campaign or QuickMatch are dead afterwards.
void ScenarioCatalog::Clear()
{
    names_.clear();
    kinds_.clear();
}

// The old contents go first, so a list file that cannot be opened leaves the catalogue empty. A
// folder that fails to load is skipped, though its name stays in names_.
void ScenarioCatalog::Reload()
{
    Clear();
    DbFile* file = trackedDbOpen("netscen.lst", "rb", "sceninfo", __LINE__);
    if (file == nullptr) {
        return;
    }
    std::vector<uint8_t> bytes;
    for (int c = db_fgetc(file); c != -1; c = db_fgetc(file)) {
        bytes.push_back(static_cast<uint8_t>(c));
    }
    trackedDbClose(file);
    scenarioListParse(bytes.data(), bytes.size(), &names_);
    for (const std::string& name : names_) {
        LoadFolder(name);
    }
}

// A folder named arena is looked up as arena\arenainfo.int. Once the program is loaded, each early
// return has to free it, because no ScenarioData owns it yet.
void ScenarioCatalog::LoadFolder(const std::string& name)
{
    const std::string path = name + "\\" + name + "info.int";
    // The folder name comes from a file: it may not lead out of the data tree.
    if (!interpretScriptFileNameAllowed(path.c_str())) {
        debug_print("ScenarioCatalog: folder name %s refused\n", name.c_str());
        return;
    }
    const char* resolved = interpretResolvePath(path.c_str());
    ScriptProgram* program = interpretLoadProgram(resolved != nullptr ? resolved : path.c_str());
    if (program == nullptr) {
        return;
    }
    int32_t kind = kScenarioNone;
    if (!ScenarioCallInt(program, "mscenarioGetType", nullptr, 0, &kind)) {
        kind = kScenarioNone;
    }
    if (kind == kScenarioNone) {
        interpretFreeProgram(program);
        return;
    }
    // The number comes from the script, and this check keeps it from setting the size of kinds_
    // below.
    if (kind < 0 || kind >= kScenarioKinds) {
        debug_print("ScenarioCatalog: %s has kind %d, not catalogued\n", name.c_str(), static_cast<int>(kind));
        interpretFreeProgram(program);
        return;
    }
    // The class has to match the kind, because Campaign and QuickMatch recover it with a
    // dynamic_cast.
    std::unique_ptr<ScenarioData> data;
    if (kind == kScenarioCampaign) {
        data = std::make_unique<CampaignData>(program);
    } else if (kind == kScenarioQuickMatch) {
        data = std::make_unique<QuickMatchData>(program);
    } else {
        data = std::make_unique<ScenarioData>(program);
    }
    // Slots are indexed by kind: a first entry of kind k makes k + 1 slots, the lower ones empty.
    if (kinds_.size() < static_cast<size_t>(kind) + 1) {
        kinds_.resize(static_cast<size_t>(kind) + 1);
    }
    kinds_[static_cast<size_t>(kind)].push_back(std::move(data));
}

int ScenarioCatalog::Count(int kind) const
{
    // The table reaches just to the highest kind loaded, so a kind beyond it has no scenarios.
    if (kind < 0 || static_cast<size_t>(kind) >= kinds_.size()) {
        return 0;
    }
    return static_cast<int>(kinds_[static_cast<size_t>(kind)].size());
}

int ScenarioCatalog::DefaultKind() const
{
    if (Count(kScenarioCampaign) > 0) {
        return kScenarioCampaign;
    }
    return Count(kScenarioQuickMatch) > 0 ? kScenarioQuickMatch : kScenarioNone;
}

// Gives null for kinds other than these two, even when Count reports entries for them. The
// catalogue keeps ownership, and the pointer holds until Clear or Reload.
ScenarioData* ScenarioCatalog::ByKind(int kind, int index) const
{
    if ((kind != kScenarioCampaign && kind != kScenarioQuickMatch) || index < 0 || index >= Count(kind)) {
        return nullptr;
    }
    return kinds_[static_cast<size_t>(kind)][static_cast<size_t>(index)].get();
}

CampaignData* ScenarioCatalog::Campaign(int index) const
{
    return dynamic_cast<CampaignData*>(ByKind(kScenarioCampaign, index));
}

QuickMatchData* ScenarioCatalog::QuickMatch(int index) const
{
    return dynamic_cast<QuickMatchData*>(ByKind(kScenarioQuickMatch, index));
}

// callbacks is indexed by kind and must have count entries; a null entry skips its kind.
void ScenarioCatalog::ForEachName(const ScenarioNameFn* callbacks, int count) const
{
    for (int kind = 0; kind < count && static_cast<size_t>(kind) < kinds_.size(); ++kind) {
        if (callbacks[kind] == nullptr) {
            continue;
        }
        for (const auto& scenario : kinds_[static_cast<size_t>(kind)]) {
            // The name is a temporary that ends with this call, so a callback that wants to keep
            // it must copy it.
            callbacks[kind](scenario->GetName().c_str());
        }
    }
}
