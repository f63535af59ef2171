// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// Two copies of the game play the demo's network scenario against each other over real loopback
// sockets, as players would: one hosts from the command line ("-se -n Host"), the other joins it
// ("-c ADDRESS -n Guest"), each in its own process, folder, lock folder and loopback address. Each
// copy is driven by its own input (the host accepts the scenario and presses Start, the guest
// locks its settings; in flight both target the nearest enemy and fire) and prints its ships at
// every second of the network clock. Both must reach the scenario's end with the same result and
// exit 0 on their own; at every second both printed, every living ship stands at the same place
// within the motion synchronisation's tolerance, and its hull and shields on the copy that does not
// own it are values its owner printed in the last seconds.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fault_relay.h"
#include "tests/support/free_ports.h"
#include "tests/support/scratch.h"
#include "tests/support/shot_bmp.h"

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// 127.a.b.0 of this test program (ctest gives it VH_NET_ADDRESS 127.a.b.1).
std::string network()
{
    const char* own = std::getenv("VH_NET_ADDRESS");
    std::string base = own != nullptr ? own : "127.0.91.1";
    return base.substr(0, base.rfind('.') + 1);
}

// One ship as a copy printed it: "ships PERIOD at MS ID X Y Z hull H shields S alive A target T by
// B NAME", MS the network time of the print, T the network id of the ship's target ship and B that
// of the ship that last hit it (0 for none).
struct ShipState {
    unsigned at = 0;
    double x = 0, y = 0, z = 0, hull = 0, shields = 0;
    int alive = 0;
    unsigned target = 0, by = 0;
    std::string name;
};
using ShipLog = std::map<unsigned, std::map<std::string, ShipState>>;

ShipLog parse_ships(const std::string& text)
{
    ShipLog log;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("ships ", 0) != 0) {
            continue;
        }
        std::istringstream f(line.substr(6));
        unsigned period = 0;
        std::string id, word;
        ShipState s;
        f >> period >> word >> s.at >> id >> s.x >> s.y >> s.z >> word >> s.hull >> word >> s.shields >> word >> s.alive;
        f >> word >> std::hex >> s.target >> word >> s.by >> std::dec;
        std::getline(f >> std::ws, s.name);
        if (f.fail() && s.name.empty()) {
            continue;
        }
        log[period][id] = s;
    }
    return log;
}

// The hits a copy counted on a ship from one attacker: "hits PERIOD ID by B damage D in N", the
// copy's count so far at that print (a ship's own copy resolves the hits on it). `first` is the
// first print that counted any.
struct HitCount {
    unsigned first = 0;
    int parts = 0;
    double damage = 0.0;
};
// By ship id, then by attacker id (both as printed).
using HitLog = std::map<std::string, std::map<std::string, HitCount>>;

HitLog parse_hits(const std::string& text)
{
    HitLog log;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("hits ", 0) != 0) {
            continue;
        }
        std::istringstream f(line.substr(5));
        unsigned period = 0;
        std::string id, by, word;
        HitCount h;
        if (!(f >> period >> id >> word >> by >> word >> h.damage >> word >> h.parts)) {
            continue;
        }
        HitCount& seen = log[id][by];
        h.first = seen.parts == 0 ? period : seen.first;
        seen = h;
    }
    return log;
}

// The network id of each ship by its name, as the prints last named it.
std::map<std::string, unsigned> ship_ids(const ShipLog& log)
{
    std::map<std::string, unsigned> ids;
    for (const auto& [period, seen] : log) {
        for (const auto& [id, s] : seen) {
            ids[s.name] = static_cast<unsigned>(std::stoul(id, nullptr, 16));
        }
    }
    return ids;
}

// A change of the player's target ship as its copy printed it at that frame: "target at MS ID
// TARGET" (network time, the player's ship, its new target; 0 for none).
struct TargetChange {
    unsigned at = 0;
    unsigned target = 0;
};

std::vector<TargetChange> parse_targets(const std::string& text, unsigned ship)
{
    std::vector<TargetChange> changes;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string word, at;
        unsigned id = 0;
        TargetChange c;
        if (f >> word >> at >> c.at >> std::hex >> id >> c.target && word == "target" && id == ship) {
            changes.push_back(c);
        }
    }
    return changes;
}

// The first change that took the target from the enemy to another ship, or the end.
std::vector<TargetChange>::const_iterator target_off(const std::vector<TargetChange>& changes, unsigned enemy)
{
    const auto on = std::find_if(changes.begin(), changes.end(), [enemy](const TargetChange& c) { return c.target == enemy; });
    return std::find_if(on, changes.end(), [enemy](const TargetChange& c) { return c.target != 0 && c.target != enemy; });
}

// The text after the first occurrence of the marker, to the end of its line.
std::string line_after(const std::string& text, const std::string& marker)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos) {
        return "";
    }
    const size_t from = at + marker.size();
    return text.substr(from, text.find('\n', from) - from);
}

// The motion synchronisation sends a ship's motion once its dead reckoning is 30 units off. On
// top of that the two copies print at their own frames (the network times of the two prints
// differ by up to a second in a sanitizer build on a busy machine), and the message spends a frame
// or two in each copy's loop, more while a raider turning hard leaves its dead reckoning: the
// ship's speed for the prints' skew plus 0.5 s on top. A copy that stopped following a ship is off
// by more within two seconds.
constexpr double kSyncTolerance = 30.0;
constexpr double kTransitSeconds = 0.5;
// A hull or shield the owner changed reaches the other copy within 300 ms and its print within
// the owner's prints of the seconds around it (a ship's first second may still show its copy's
// shields as loaded; that second is not compared).

class NetworkGame : public ::testing::Test {
public:
    void SetUp() override
    {
        dir_ = testtmp::freshDir("netgame").string();
        for (const char* copy : copies_) {
            const std::string layout = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir_ + "/" + copy +
                                       " playshot >/dev/null 2>&1 && mkdir -p " + dir_ + "/" + copy + "/run";
            ASSERT_EQ(std::system(layout.c_str()), 0);
        }
    }
    void TearDown() override
    {
        // Only the copies this test started, by their ids.
        for (const char* copy : copies_) {
            const std::string cmd = "test -f " + pid(copy) + " && kill -9 $(cat " + pid(copy) + ") 2>/dev/null; true";
            std::system(cmd.c_str());
        }
    }

    // Starts a copy in the background: its standard output in <copy>.out, its standard error in
    // <copy>.err, its exit code in <copy>.rc once it ends, its debug output in <copy>.dbg in its
    // folder.
    void start(const char* copy, int machine, const std::string& args)
    {
        const std::string folder = dir_ + "/" + copy;
        const std::string cmd = "(cd " + folder + " && (sh -c 'echo $$ > " + pid(copy) + "; exec env XDG_RUNTIME_DIR=" +
                                folder + "/run VH_NET_PORT=" + std::to_string(freeports::base()) +
                                " VH_NET_ADDRESS=" + network() + std::to_string(machine) +
                                " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./playshot " + args + " -df" + copy +
                                ".dbg' > " + out(copy) + " 2>" + err(copy) + "; echo $? > " + rc(copy) + ")) &";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Waits until both copies ended, at most the given time.
    bool wait_ended(int seconds)
    {
        for (int i = 0; i < seconds * 10; ++i) {
            if (!read_file(rc("host")).empty() && !read_file(rc("guest")).empty()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Waits until the copy ended, at most the given time.
    bool wait_one(const char* copy, int seconds)
    {
        for (int i = 0; i < seconds * 10 && read_file(rc(copy)).empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return !read_file(rc(copy)).empty();
    }
    // Waits until both copies printed their ships in flight for some seconds, at most the given
    // time.
    bool both_flying(int seconds)
    {
        for (int i = 0; i < seconds * 10; ++i) {
            const std::string a = read_file(out("host"));
            const std::string b = read_file(out("guest"));
            if (parse_ships(a).size() >= 6 && parse_ships(b).size() >= 6) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
    // Kills a copy this test started, by its id.
    void kill_copy(const char* copy)
    {
        const std::string cmd = "kill -9 $(cat " + pid(copy) + ")";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string out(const char* copy) const { return dir_ + "/" + copy + ".out"; }
    std::string rc(const char* copy) const { return dir_ + "/" + copy + ".rc"; }
    std::string err(const char* copy) const { return dir_ + "/" + copy + ".err"; }
    // The end of a copy's standard error (its sanitizer report, if any).
    std::string err_tail(const char* copy) const
    {
        const std::string text = read_file(err(copy));
        return text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    }
    std::string pid(const char* copy) const { return dir_ + "/" + copy + ".pid"; }
    std::string dbg(const char* copy) const { return dir_ + "/" + copy + "/" + copy + ".dbg"; }
    // The input a copy started with events() reads while it runs.
    std::string input(const char* copy) const { return dir_ + "/" + copy + ".in"; }
    std::string events(const char* copy) const { return " --pages --input " + input(copy); }
    // A line of input for a copy started with events(): "click X Y", "key CODE [HOLD]", "shot
    // FILE" or "quit", acting from one of its next input requests.
    void say(const char* copy, const std::string& line) const
    {
        std::ofstream(input(copy), std::ios::app) << line << "\n";
    }
    // Waits until the file holds the text, at most the given time.
    static bool wait_for(const std::string& file, const std::string& text, int seconds)
    {
        for (int i = 0; i < seconds * 10; ++i) {
            if (read_file(file).find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return read_file(file).find(text) != std::string::npos;
    }

    std::string dir_;
    std::vector<const char*> copies_{"host", "guest"};
};

// A third copy beside the two: its own folder, lock folder and loopback address.
class NetworkGameOfThree : public NetworkGame {
public:
    void SetUp() override
    {
        copies_.push_back("third");
        NetworkGame::SetUp();
    }
};

// Starts the host, then, once it hosts its game, the guest, and brings both into the scenario as
// players would, each step once the copy shows the page it answers: the host accepts the scenario
// (and presses the given buttons of its set-up page), the guest presses the given buttons of the
// set-up page and locks its settings, and the host presses Start until its game begins. The guest
// joins at the given machine of the test's network (the host's, or a relay's).
// With firstJoiner (a copy of the test's), that copy joins first, at the host, as player Third
// on machine 3, and locks its settings before the guest is started: it takes slot 1, the guest
// slot 2.
::testing::AssertionResult startPair(NetworkGame& t, int guestJoins = 1, const std::string& hostClicks = "",
                                     const std::string& guestClicks = "", const char* firstJoiner = nullptr);
// In flight, every copy still running targets the nearest enemy every few seconds and keeps the
// fire key down, until every copy ended (true) or the time is up.
bool flyToTheEnd(NetworkGame& t, int seconds);

TEST_F(NetworkGame, HostAndGuestPlayToTheSameEndAndAgreeOnEveryShip)
{
    ASSERT_TRUE(startPair(*this));
    ASSERT_TRUE(flyToTheEnd(*this, 400)) << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));

    const std::string host_log = read_file(dbg("host"));
    const std::string guest_log = read_file(dbg("guest"));
    // Both ended on their own, at the game's end, before their last input request.
    EXPECT_EQ(read_file(rc("host")), "0\n") << err_tail("host");
    EXPECT_EQ(read_file(rc("guest")), "0\n") << err_tail("guest");
    EXPECT_EQ(read_file(out("host")).find("playshot: 30000 requests"), std::string::npos);
    EXPECT_EQ(read_file(out("guest")).find("playshot: 30000 requests"), std::string::npos);
    // The same result and score on both.
    const std::string result = line_after(host_log, "netbattle: over: ");
    ASSERT_FALSE(result.empty()) << host_log;
    EXPECT_EQ(line_after(guest_log, "netbattle: over: "), result) << guest_log;
    EXPECT_NE(host_log.find("netbattle: left space"), std::string::npos);
    EXPECT_NE(guest_log.find("netbattle: left space"), std::string::npos);
    // Each on the team of its own slot, as the lobby left them: the host Blue, the guest Red.
    EXPECT_NE(host_log.find("netbattle: player 0 in TVS Kite for Blue"), std::string::npos) << host_log;
    EXPECT_NE(guest_log.find("netbattle: player 1 in TVS Kite for Red"), std::string::npos) << guest_log;
    EXPECT_NE(host_log.find("netbattle: Blue 1 players, Red 1 players"), std::string::npos) << host_log;
    // Once the result is out the score stands.
    for (const std::string* log : {&host_log, &guest_log}) {
        EXPECT_EQ(log->find("netbattle: score ", log->find("netbattle: over: ")), std::string::npos) << *log;
    }

    const ShipLog a = parse_ships(read_file(out("host")));
    const ShipLog b = parse_ships(read_file(out("guest")));
    int compared = 0;
    double worst = 0.0;
    for (const auto& [period, ships] : a) {
        const auto other = b.find(period);
        if (other == b.end()) {
            continue;
        }
        for (const auto& [id, s] : ships) {
            const auto t = other->second.find(id);
            // A dying ship's last moments differ by the frames between the copies.
            if (t == other->second.end() || s.alive == 0 || t->second.alive == 0 || s.name == "Hulk" ||
                t->second.name == "Hulk") {
                continue;
            }
            // Its speed on the host over the second before or the second after, whichever is
            // higher (units a second): a ship speeding up at the start of a fight is faster at
            // the print than the second before says.
            double speed = 0.0;
            for (const unsigned other : {period - 1, period + 1}) {
                const auto near = a.find(other);
                if (near != a.end() && near->second.count(id) != 0) {
                    const ShipState& p = near->second.at(id);
                    speed = std::max(speed, std::hypot(s.x - p.x, s.y - p.y, s.z - p.z));
                }
            }
            const double d = std::hypot(s.x - t->second.x, s.y - t->second.y, s.z - t->second.z);
            const double skew = std::abs(static_cast<double>(s.at) - static_cast<double>(t->second.at)) * 0.001;
            const double allowed = speed * (skew + kTransitSeconds);
            worst = std::max(worst, d - allowed);
            EXPECT_LE(d, kSyncTolerance + allowed)
                << "second " << period << " ship " << id << " " << s.name << " speed " << speed << " skew " << skew;
            ++compared;
            // The owner's hull and shields, seen by the other copy with the systems' replication
            // (every 300 ms) behind it: between the owner's values of the seconds around.
            const bool hostOwns = id.rfind("00", 0) == 0;
            const ShipLog& ownerLog = hostOwns ? a : b;
            const ShipState& owned = hostOwns ? s : t->second;
            const ShipState& seen = hostOwns ? t->second : s;
            // A copy made in the second before may still show its shields as loaded.
            const ShipLog& seenLog = hostOwns ? b : a;
            const auto seenBefore = seenLog.find(period - 1);
            const bool fresh = seenBefore == seenLog.end() || seenBefore->second.count(id) == 0;
            for (const auto field : {&ShipState::hull, &ShipState::shields}) {
                if (fresh && field == &ShipState::shields) {
                    continue;
                }
                double low = owned.*field;
                double high = owned.*field;
                // The second after as well: the other copy may print after a change that the
                // owner printed only in its next second.
                for (const unsigned other : {period - 2, period - 1, period + 1}) {
                    const auto ownerBefore = ownerLog.find(other);
                    if (ownerBefore != ownerLog.end() && ownerBefore->second.count(id) != 0) {
                        low = std::min(low, ownerBefore->second.at(id).*field);
                        high = std::max(high, ownerBefore->second.at(id).*field);
                    }
                }
                // Shields charge between the owner's prints, and the copy shows a value of the
                // last 300 ms: a few per cent above the owner's prints.
                const double slack = field == &ShipState::hull ? 0.02 : std::max(1.0, 0.05 * high);
                EXPECT_TRUE(seen.*field >= low - slack && seen.*field <= high + slack)
                    << "second " << period << " ship " << id << " " << s.name << ": "
                    << (field == &ShipState::hull ? "hull " : "shields ") << seen.*field
                    << " seen, the owner's between " << low << " and " << high;
            }
        }
    }
    // Six ships over many seconds of the game.
    EXPECT_GE(compared, 60) << "worst distance beyond the skew " << worst;
    std::fprintf(stderr, "NetworkGame: %d ship states compared, worst distance beyond the skew %.1f\n", compared, worst);
}

// The guest knocks once the host listens: a guest that keeps finding no host on a busy machine
// joins after the host's Start and misses the game.
void waitForHostsLobby(NetworkGame& t);
int lit_in(const std::string& bmp, int x, int y, int w, int h);

// What a picture of a copy in flight shows, read once from its file: pixels brighter than a dark
// grey in a rectangle (x, y, w, h; top row 0), pixels of the deep blue a view without its ship's
// screen is filled with, and the number of different colours in a rectangle.
struct FlightPicture {
    shotbmp::Picture p;

    int lit(int x, int y, int w, int h) const
    {
        int n = 0;
        for (int py = y; py < y + h && py < p.height; ++py) {
            for (int px = x; px < x + w && px < p.width; ++px) {
                const shotbmp::Rgb& c = p.at(px, py);
                n += c.r + c.g + c.b > 120 ? 1 : 0;
            }
        }
        return n;
    }
    int blue() const
    {
        int n = 0;
        for (const shotbmp::Rgb& c : p.px) {
            n += c.b > 200 && c.g < 60 && c.r < 60 ? 1 : 0;
        }
        return n;
    }
    int distinct(int x, int y, int w, int h) const
    {
        // One bit for every 24-bit colour.
        std::vector<uint8_t> seen(size_t{1} << 21);
        int n = 0;
        for (int py = y; py < y + h && py < p.height; ++py) {
            for (int px = x; px < x + w && px < p.width; ++px) {
                const shotbmp::Rgb& c = p.at(px, py);
                const uint32_t rgb = static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
                                     static_cast<uint32_t>(c.b);
                const uint8_t bit = static_cast<uint8_t>(1u << (rgb & 7u));
                n += (seen[rgb >> 3] & bit) == 0 ? 1 : 0;
                seen[rgb >> 3] |= bit;
            }
        }
        return n;
    }
    // The flight with its HUD: not the blue screen a ship without its view leaves, and the
    // own-ship panel (bottom left) and the radar scope (bottom middle) drawn in lit lines and
    // pictures of several HUD colours over the dark view.
    bool flying() const
    {
        return blue() < 640 * 480 / 10 && lit(0, 326, 170, 140) > 150 && lit(235, 318, 170, 118) > 150 &&
               distinct(0, 326, 640, 154) > 8;
    }
};

// Both players fly the lobby's default ship, the escort TVS Kite, and each sees the view out of it
// with the HUD over it: a picture of each copy in flight shows the starfield (not the blue screen
// with a red cross of a ship without its view) and the HUD's own-ship panel and radar.
TEST_F(NetworkGame, BothPlayersFlyTheKiteWithItsHud)
{
    ASSERT_TRUE(startPair(*this));
    ASSERT_TRUE(wait_for(dbg("host"), "netbattle: player 0 in TVS Kite", 120)) << read_file(dbg("host"));
    ASSERT_TRUE(wait_for(dbg("guest"), "netbattle: player 1 in TVS Kite", 120)) << read_file(dbg("guest"));
    // A picture of each copy every half second of its flight, from its start (the guest's ship, a
    // tenth of its hull, does not live long), each looked at once written, until a picture of each
    // shows the flight or a copy took its 40th.
    constexpr int kShots = 40;
    std::map<std::string, int> pictures, flying;
    for (int n = 0; n < kShots && (flying["host"] == 0 || flying["guest"] == 0); ++n) {
        std::vector<const char*> asked;
        for (const char* copy : {"host", "guest"}) {
            if (flying[copy] == 0 && read_file(rc(copy)).empty()) {
                say(copy, "shot " + dir_ + "/" + copy + "_" + std::to_string(n) + ".bmp");
                asked.push_back(copy);
            }
        }
        if (asked.empty()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (const char* copy : asked) {
            // The copy takes the picture at one of its next requests: a whole file, once written.
            const std::string shot = dir_ + "/" + copy + "_" + std::to_string(n) + ".bmp";
            FlightPicture picture;
            for (int i = 0; i < 600 && picture.p.px.empty() && read_file(rc(copy)).empty(); ++i) {
                picture.p = shotbmp::read(shot);
                if (picture.p.px.empty()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
            if (!picture.p.px.empty()) {
                ++pictures[copy];
                flying[copy] += picture.flying() ? 1 : 0;
            }
        }
    }
    for (const char* copy : {"host", "guest"}) {
        say(copy, "quit");
    }
    ASSERT_TRUE(wait_ended(300)) << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));
    for (const char* copy : {"host", "guest"}) {
        EXPECT_GT(pictures[copy], 0) << copy;
        EXPECT_GT(flying[copy], 0) << copy << ": no picture of the flight with its HUD among " << pictures[copy];
    }
}

// The host's Settings, Scenario Type twice (the quick match and back to the campaign) and Ok:
// every copy runs the campaign the pages show, Border Skirmish, in the ships of its list and with
// the campaign's end alone (no goal), not the quick match's time limit that its page showed on the
// way. The game ends only when a wing is beaten.
TEST_F(NetworkGame, ToggledScenarioTypeStartsTheShownScenarioOnEveryCopy)
{
    ASSERT_TRUE(startPair(*this, 1, "538 129 489 99 489 99 268 392"));
    EXPECT_TRUE(wait_for(dbg("host"), "netbattle: player 0 in TVS Kite", 120)) << read_file(dbg("host"));
    EXPECT_TRUE(wait_for(dbg("guest"), "netbattle: player 1 in TVS Kite", 120)) << read_file(dbg("guest"));
    for (const char* copy : {"host", "guest"}) {
        EXPECT_TRUE(wait_for(dbg(copy), "netbattle: goal ", 60)) << read_file(dbg(copy));
        EXPECT_EQ(line_after(read_file(dbg(copy)), "netbattle: goal "), "none") << copy;
    }
    for (const char* copy : {"host", "guest"}) {
        say(copy, "quit");
    }
    ASSERT_TRUE(wait_ended(300)) << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));
}

void waitForHostsLobby(NetworkGame& t)
{
    for (int i = 0; i < 1200 && read_file(t.dbg("host")).find("the lobby is open") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

::testing::AssertionResult startPair(NetworkGame& t, int guestJoins, const std::string& hostClicks,
                                     const std::string& guestClicks, const char* firstJoiner)
{
    const auto stopped = [&t, firstJoiner](const char* step) {
        return ::testing::AssertionFailure() << step << "\n" << read_file(t.dbg("host")) << "\n----\n"
                                             << read_file(t.dbg("guest")) << "\n----\n"
                                             << (firstJoiner != nullptr ? read_file(t.dbg(firstJoiner)) : "");
    };
    t.start("host", 1, "--frames 30000 --ships 1000" + t.events("host") + " -se -n Host");
    if (!NetworkGame::wait_for(t.err("host"), "playshot: page 8 at", 300) &&
        !NetworkGame::wait_for(t.err("host"), "playshot: page 9 at", 0)) {
        return stopped("the host never chose a scenario");
    }
    // Ok on the scenario page, again should a click come before the page took input.
    for (int i = 0; i < 10 && !NetworkGame::wait_for(t.err("host"), "playshot: page 3 at", i == 0 ? 0 : 5); ++i) {
        t.say("host", "click 268 392");
    }
    if (!NetworkGame::wait_for(t.err("host"), "playshot: page 3 at", 5)) {
        return stopped("the host never reached its set-up page");
    }
    std::istringstream own(hostClicks);
    for (std::string x, y; own >> x >> y;) {
        t.say("host", "click " + x + " " + y);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (firstJoiner != nullptr) {
        t.start(firstJoiner, 3, "--frames 30000 --ships 1000" + t.events(firstJoiner) + " -c " + network() + "1 -n Third");
        if (!NetworkGame::wait_for(t.err(firstJoiner), "playshot: page 3 at", 300)) {
            return stopped("the first joiner never reached the set-up page");
        }
        t.say(firstJoiner, "click 555 349");  // Lock Settings
    }
    t.start("guest", 2, "--frames 30000 --ships 1000" + t.events("guest") + " -c " + network() +
                            std::to_string(guestJoins) + " -n Guest");
    if (!NetworkGame::wait_for(t.err("guest"), "playshot: page 3 at", 300)) {
        return stopped("the guest never reached the set-up page");
    }
    std::istringstream pressed(guestClicks);
    for (std::string x, y; pressed >> x >> y;) {
        t.say("guest", "click " + x + " " + y);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    t.say("guest", "click 555 349");  // Lock Settings
    // Start, until the game begins (a press before the guest's lock arrived is refused).
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        t.say("host", "click 555 349");
        if (NetworkGame::wait_for(t.err("host"), "playshot: page 7 at", 5)) {
            return ::testing::AssertionSuccess();
        }
    }
    return stopped("the host never started the game");
}

bool flyToTheEnd(NetworkGame& t, int seconds)
{
    for (int tick = 0; tick < seconds; ++tick) {
        bool running = false;
        for (const char* copy : t.copies_) {
            if (!read_file(t.rc(copy)).empty() || read_file(t.pid(copy)).empty()) {
                continue;
            }
            running = true;
            if (read_file(t.dbg(copy)).find("netbattle: player ") == std::string::npos) {
                continue;
            }
            if (tick % 4 == 0) {
                t.say(copy, "key 55");  // keypad *: the nearest enemy
            }
            if (tick % 10 == 0) {
                t.say(copy, "key 57 570");  // Space, held most of the next ten seconds
            }
        }
        if (!running) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    return false;
}

size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The host steps its team in the lobby's TEAM column from A to C, behind the guest's B: the teams
// in use go to the wings in letter order, so the guest (B) flies for Blue and the host (C) for
// Red, the other way round from the lobby's start. The host counts them so, and at the end the
// beaten wing is the one whose player lost its ship.
TEST_F(NetworkGame, TeamsPickedInTheLobbyChooseTheWings)
{
    ASSERT_TRUE(startPair(*this, 1, "319 66 319 66"));
    ASSERT_TRUE(flyToTheEnd(*this, 400)) << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));
    const std::string host_log = read_file(dbg("host"));
    const std::string guest_log = read_file(dbg("guest"));
    EXPECT_NE(host_log.find("netbattle: player 0 in TVS Kite for Red"), std::string::npos) << host_log;
    EXPECT_NE(guest_log.find("netbattle: player 1 in TVS Kite for Blue"), std::string::npos) << guest_log;
    EXPECT_NE(host_log.find("netbattle: Blue 1 players, Red 1 players"), std::string::npos) << host_log;
    const std::string result = line_after(host_log, "netbattle: over: ");
    ASSERT_FALSE(result.empty()) << host_log;
    EXPECT_EQ(line_after(guest_log, "netbattle: over: "), result) << guest_log;
    const bool blueWon = result.rfind("Blue wins", 0) == 0;
    if (blueWon) {
        EXPECT_NE(host_log.find("netbattle: player 0 lost its ship"), std::string::npos) << result << "\n" << host_log;
    } else {
        EXPECT_NE(guest_log.find("netbattle: player 1 lost its ship"), std::string::npos) << result << "\n" << guest_log;
    }
    std::fprintf(stderr, "NetworkGame: teams picked, %s\n", result.c_str());
}

// A guest killed in flight: the host says so once, the guest's wing has lost its player, its ship
// leaves the host's space, and the host plays on to the game's end and exits by itself.
TEST_F(NetworkGame, AGuestKilledInFlightLeavesTheHostPlayingOn)
{
    ASSERT_TRUE(startPair(*this));
    ASSERT_TRUE(both_flying(300)) << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));
    kill_copy("guest");
    copies_ = {"host"};
    ASSERT_TRUE(flyToTheEnd(*this, 300)) << read_file(dbg("host"));
    copies_ = {"host", "guest"};
    const std::string host_log = read_file(dbg("host"));
    EXPECT_EQ(count_of(host_log, "Connection lost ("), 1u) << host_log;
    EXPECT_NE(host_log.find("netbattle: over: Blue wins"), std::string::npos) << host_log;
    // The guest's ship left the host's space with its player: the host's last prints hold no
    // ship of the guest's machine.
    EXPECT_NE(host_log.find("netbattle: player 1's ship taken out"), std::string::npos) << host_log;
    const ShipLog ships = parse_ships(read_file(out("host")));
    ASSERT_FALSE(ships.empty());
    for (const auto& [id, s] : ships.rbegin()->second) {
        EXPECT_NE(id.rfind("01", 0), 0u) << s.name << " still in space, alive " << s.alive;
    }
    EXPECT_EQ(read_file(rc("host")), "0\n") << err_tail("host");
    EXPECT_EQ(read_file(out("host")).find("playshot: 30000 requests"), std::string::npos);
}

// A guest that leaves by Escape is asked first; answering Y takes it out of the game by itself,
// and the host, told so, counts its ship out and plays on to the result.
TEST_F(NetworkGame, AGuestLeavingByEscapeIsAskedAndTheHostIsTold)
{
    ASSERT_TRUE(startPair(*this));
    ASSERT_TRUE(both_flying(300)) << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));
    // Escape, then Y and Enter for the question, each once the one before has had its frames.
    for (const char* key : {"key 1", "key 21", "key 28"}) {
        say("guest", key);
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    ASSERT_TRUE(wait_one("guest", 300)) << read_file(dbg("guest"));
    copies_ = {"host"};
    ASSERT_TRUE(flyToTheEnd(*this, 300)) << read_file(dbg("host"));
    copies_ = {"host", "guest"};
    const std::string host_log = read_file(dbg("host"));
    const std::string guest_log = read_file(dbg("guest"));
    EXPECT_NE(guest_log.find("netbattle: left the game"), std::string::npos) << guest_log;
    EXPECT_EQ(guest_log.find("You're bummed"), std::string::npos) << guest_log;
    EXPECT_NE(host_log.find("netbattle: player 1 left the game"), std::string::npos) << host_log;
    EXPECT_NE(host_log.find("netbattle: player 1's ship taken out"), std::string::npos) << host_log;
    EXPECT_NE(host_log.find("netbattle: over: Blue wins"), std::string::npos) << host_log;
    EXPECT_EQ(read_file(rc("guest")), "0\n") << err_tail("guest");
    EXPECT_EQ(read_file(rc("host")), "0\n") << err_tail("host");
}

// A host killed in flight: the guest is told the host is gone, leaves the game and exits by
// itself, without a hang or a sanitizer report.
TEST_F(NetworkGame, AHostKilledInFlightEndsTheGuestsGameWithAMessage)
{
    ASSERT_TRUE(startPair(*this));
    ASSERT_TRUE(both_flying(300)) << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));
    kill_copy("host");
    copies_ = {"guest"};
    ASSERT_TRUE(flyToTheEnd(*this, 300)) << read_file(dbg("guest"));
    copies_ = {"host", "guest"};
    const std::string guest_log = read_file(dbg("guest"));
    EXPECT_NE(guest_log.find("Connection lost ("), std::string::npos) << guest_log;
    EXPECT_NE(guest_log.find("netbattle: the host is gone, the game is over"), std::string::npos) << guest_log;
    EXPECT_EQ(read_file(rc("guest")), "0\n") << err_tail("guest");
    EXPECT_EQ(read_file(out("guest")).find("playshot: 30000 requests"), std::string::npos);
}

// Three players; the third joins first, so it flies alone for Red (slot 1) and the guest beside
// the host for Blue (slot 2). The third is killed in flight. For the guest that is a link between
// the host and another player going down, not its own link to the host: the host counts the
// third's ship lost, Red has no player left and Blue wins, and the guest plays on with the host
// to that result; both exit by themselves.
TEST_F(NetworkGameOfThree, AJoinerKilledInFlightLeavesTheOthersPlayingOn)
{
    ASSERT_TRUE(startPair(*this, 1, "", "", "third"));
    // In flight: the host counted the players of each wing, each joiner flies its ship for the
    // wing of its slot (slots 0 and 2 Blue, slot 1 Red), and every copy prints its ships.
    ASSERT_TRUE(wait_for(dbg("host"), "netbattle: Blue 2 players, Red 1 players", 300)) << read_file(dbg("host"));
    ASSERT_TRUE(wait_for(dbg("third"), "netbattle: player 1 in TVS Kite for Red", 300)) << read_file(dbg("third"));
    ASSERT_TRUE(wait_for(dbg("guest"), "netbattle: player 2 in TVS Kite for Blue", 300)) << read_file(dbg("guest"));
    for (const char* copy : {"host", "guest", "third"}) {
        for (int i = 0; i < 3000 && parse_ships(read_file(out(copy))).size() < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_GE(parse_ships(read_file(out(copy))).size(), 2u) << copy << "\n" << read_file(dbg(copy));
    }
    ASSERT_TRUE(read_file(rc("third")).empty()) << read_file(dbg("third"));
    kill_copy("third");
    copies_ = {"host", "guest"};
    ASSERT_TRUE(wait_ended(300)) << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));
    copies_ = {"host", "guest", "third"};

    const std::string host_log = read_file(dbg("host"));
    const std::string guest_log = read_file(dbg("guest"));
    // The guest saw the host's link to the third go down and played on to the result; only the
    // host's own leaving after it may end the guest's game as a lost host.
    const size_t seen = guest_log.find("Connection lost (Host<->Third)");
    const size_t over = guest_log.find("netbattle: over: ");
    const size_t gone = guest_log.find("netbattle: the host is gone");
    ASSERT_NE(seen, std::string::npos) << guest_log;
    ASSERT_NE(over, std::string::npos) << guest_log;
    EXPECT_TRUE(gone == std::string::npos || gone > over) << guest_log;
    // Every copy left takes the third's ship out of its space.
    EXPECT_NE(host_log.find("netbattle: player 1's ship taken out"), std::string::npos) << host_log;
    EXPECT_NE(guest_log.find("netbattle: player 1's ship taken out"), std::string::npos) << guest_log;
    const std::string result = line_after(host_log, "netbattle: over: ");
    EXPECT_EQ(result.rfind("Blue wins", 0), 0u) << host_log;
    EXPECT_EQ(line_after(guest_log, "netbattle: over: "), result) << guest_log;
    EXPECT_EQ(read_file(rc("host")), "0\n") << err_tail("host");
    EXPECT_EQ(read_file(rc("guest")), "0\n") << err_tail("guest");
    EXPECT_EQ(read_file(out("guest")).find("playshot: 30000 requests"), std::string::npos);
}

// The guest joins through a relay that holds every byte back 100 ms and cuts both directions at
// random byte boundaries, each piece written on its own: the game still ends on both with the
// same result.
TEST_F(NetworkGame, OverAPoorLineBothStillReachTheSameEnd)
{
    const std::string base = network();
    const uint32_t net = ntohl(inet_addr((base + "0").c_str()));
    faultrelay::Relay relay(net | 3u, net | 1u, static_cast<uint16_t>(freeports::base() + 1), 100, 91);
    ASSERT_TRUE(relay.ok());
    ASSERT_TRUE(startPair(*this, 3));
    ASSERT_TRUE(flyToTheEnd(*this, 400)) << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));
    EXPECT_EQ(read_file(rc("host")), "0\n") << err_tail("host");
    EXPECT_EQ(read_file(rc("guest")), "0\n") << err_tail("guest");
    const std::string result = line_after(read_file(dbg("host")), "netbattle: over: ");
    ASSERT_FALSE(result.empty()) << read_file(dbg("host"));
    EXPECT_EQ(line_after(read_file(dbg("guest")), "netbattle: over: "), result);
    // The line was used, and cut.
    EXPECT_GT(relay.bytes(), 10000u);
    EXPECT_GT(relay.pieces(), relay.bytes() / 40);
    std::fprintf(stderr, "NetworkGame: %llu bytes relayed in %llu pieces\n", static_cast<unsigned long long>(relay.bytes()),
                 static_cast<unsigned long long>(relay.pieces()));
}

// A copy still in the lobby, knocking at a host that never answers, ends at its last input
// request like any other, without a sanitizer report.
TEST_F(NetworkGame, ACopyStillInTheLobbyEndsAtItsLastRequest)
{
    start("guest", 2, "--frames 300 -c " + network() + "1 -n Guest");
    for (int i = 0; i < 1200 && read_file(rc("guest")).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(read_file(rc("guest")), "0\n") << err_tail("guest");
    EXPECT_NE(read_file(out("guest")).find("playshot: 300 requests"), std::string::npos);
}

}  // namespace

namespace {

// Keys that type the text (lower-case letters) and Enter, one every five input requests from at.
std::string typed(int at, const std::string& text)
{
    static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const int kFirst[] = {16, 30, 44};
    std::string args;
    for (char c : text) {
        for (int row = 0; row < 3; ++row) {
            if (const char* found = std::strchr(kRows[row], c)) {
                args += " --key " + std::to_string(at) + ":" + std::to_string(kFirst[row] + (found - kRows[row]));
            }
        }
        at += 5;
    }
    return args + " --key " + std::to_string(at) + ":28";
}

// Both copies' debug logs hold the line, waited for at most the given time.
bool both_logged(const std::string& host_log, const std::string& guest_log, const std::string& line, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        if (read_file(host_log).find(line) != std::string::npos &&
            read_file(guest_log).find(line) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Pixels of a 24-bit BMP inside the rectangle (x, y, w, h; top row 0) brighter than a dark grey.
int lit_in(const std::string& bmp, int x, int y, int w, int h)
{
    const std::string b = read_file(bmp);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
        return -1;
    }
    const auto at = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(b[i])); };
    const int width = at(18) | at(19) << 8;
    const int height = at(22) | at(23) << 8;
    const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    int lit = 0;
    for (int py = y; py < y + h && py < height; ++py) {
        for (int px = x; px < x + w && px < width; ++px) {
            const size_t i = 54 + row * static_cast<size_t>(height - 1 - py) + static_cast<size_t>(px) * 3;
            lit += i + 2 < b.size() && at(i) + at(i + 1) + at(i + 2) > 120 ? 1 : 0;
        }
    }
    return lit;
}

}  // namespace

// Two copies started with the switches meet on the set-up page: each shows the other's chat line
// under the other's name; the guest locks its settings, the host starts, and both begin the
// scenario in their own ships.
using LobbyProcesses = NetworkGame;

TEST_F(LobbyProcesses, CommandLineCopiesMeetChatAndStart)
{
    const std::string host = network() + "1";
    std::string host_args = "--frames 6000";
    for (int at = 300; at <= 600; at += 100) {
        host_args += " --click " + std::to_string(at) + ":268:392";  // Ok on the scenario page
    }
    // The host looks at its own ship on the purchase page (the ship button of its slot, the pointer
    // moved off the display, a picture, Cancel) before it chats.
    host_args += " --click 750:216:66 --click 800:630:10 --shot-at 950:" + dir_ + "/purchase.bmp --click 1000:372:434";
    host_args += typed(1300, "yo");
    for (int at = 2200; at <= 3200; at += 200) {
        host_args += " --click " + std::to_string(at) + ":555:349";  // Start
    }
    std::string guest_args = "--frames 6000" + typed(1100, "hi");
    for (int at = 1400; at <= 2000; at += 200) {
        guest_args += " --click " + std::to_string(at) + ":555:349";  // Lock Settings
    }
    start("host", 1, host_args + " -se -n PilotA");
    waitForHostsLobby(*this);
    start("guest", 2, guest_args + " -c " + host + " -n PilotB");

    EXPECT_TRUE(both_logged(dbg("host"), dbg("guest"), "lobby chat: PilotB: hi", 240)) << read_file(dbg("host"));
    EXPECT_TRUE(both_logged(dbg("host"), dbg("guest"), "lobby chat: PilotA: yo", 60)) << read_file(dbg("guest"));
    EXPECT_TRUE(both_logged(dbg("host"), dbg("guest"), "SCRIPT DEBUG: netbattle: player", 240))
        << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));
    const std::string host_log = read_file(dbg("host"));
    const std::string guest_log = read_file(dbg("guest"));
    EXPECT_NE(host_log.find("netbattle: player 0 in "), std::string::npos);
    EXPECT_NE(guest_log.find("netbattle: player 1 in "), std::string::npos);
    // The display is the 256 x 168 box at (30, 62); the hull covers a few thousand of its pixels.
    EXPECT_GT(lit_in(dir_ + "/purchase.bmp", 30, 62, 256, 168), 1000);
}

// A joiner started before the host: it knocks once a frame until the host listens, asks again
// while the host's program is up but hosts no game yet, and gets in; the two then start the
// scenario as any pair does.
TEST_F(LobbyProcesses, AJoinerStartedBeforeTheHostGetsInOnceTheHostIsUp)
{
    std::string guest_args = "--frames 9000";
    for (int at = 1500; at <= 5100; at += 300) {
        guest_args += " --click " + std::to_string(at) + ":555:349";  // Lock Settings
    }
    start("guest", 2, guest_args + " -c " + network() + "1 -n PilotB");
    for (int i = 0; i < 1200 && read_file(dbg("guest")).find("ConnectBlocking") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(read_file(dbg("guest")).find("ConnectBlocking"), std::string::npos) << read_file(dbg("guest"));
    std::string host_args = "--frames 9000";
    for (int at = 300; at <= 600; at += 100) {
        host_args += " --click " + std::to_string(at) + ":268:392";  // Ok on the scenario page
    }
    for (int at = 2400; at <= 5400; at += 200) {
        host_args += " --click " + std::to_string(at) + ":555:349";  // Start
    }
    start("host", 1, host_args + " -se -n PilotA");
    EXPECT_TRUE(both_logged(dbg("host"), dbg("guest"), "SCRIPT DEBUG: netbattle: player", 300))
        << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));
    EXPECT_NE(read_file(dbg("guest")).find("netbattle: player 1 in "), std::string::npos);
}

// Escape on the connecting page gives the attempt up: a command-line joiner with no host ends,
// in order, before its last request.
TEST_F(LobbyProcesses, EscapeLeavesTheConnectingPage)
{
    start("guest", 2, "--frames 3000 --key 600:1 --key 900:1 --key 1200:1 -c " + network() + "9 -n PilotB");
    ASSERT_TRUE(wait_one("guest", 300)) << read_file(dbg("guest"));
    EXPECT_EQ(read_file(rc("guest")), "0\n") << err_tail("guest");
    EXPECT_NE(read_file(dbg("guest")).find("Connecting: given up"), std::string::npos) << read_file(dbg("guest"));
    EXPECT_EQ(read_file(out("guest")).find("playshot: 3000 requests"), std::string::npos);
}

// Two players in the lobby's ship, the escort TVS Kite, do what the README says and nothing else:
// keypad * targets the enemy player straight ahead (its ship carries its player's name), and Space
// held fires the phasers, which reach it from where they stand. The game ends on both copies with
// the same result, a wing beaten for having lost its player, within two minutes of the network
// clock from the start, and both leave space by themselves.
// The HUD's auto-targeting (on unless the options turn it off, which a network game cannot) has
// the nearest enemy targeted from the start, and keeps to the targeting mode: each player first
// turns the mode to friendly ships with T, so that the auto-targeting takes the target off the
// enemy player, then presses keypad *, which targets the nearest enemy whatever the mode: the
// target goes back to the enemy player, as in friendly mode only keypad * can do.
// The raiders go for the players as well, and a raider's hit through the shield the other player
// wore down is what ends a player's ship as often as not; what Space adds shows in the hits each
// ship took (counted on its own copy, which resolves them): the first came from the other player's
// phasers, before any raider's, and more followed. The Kite's only guns face forward and its
// crew's gunner keeps to the other arcs, so without Space neither player hits the other.
TEST_F(NetworkGame, TwoPlayersWithTheReadmeControlsFinishTheGame)
{
    ASSERT_TRUE(startPair(*this));
    // In flight, once a copy holds both players' ships (its prints name them after the players):
    // Space, held to the end, and T; once its target lines show the target off the enemy player,
    // keypad *.
    std::map<std::string, int> step;  // 0 waiting for the players, 1 T pressed, 2 keypad * pressed
    const auto ownAndEnemy = [](const std::string& copy) {
        return copy == "host" ? std::make_pair(std::string("Host"), std::string("Guest"))
                              : std::make_pair(std::string("Guest"), std::string("Host"));
    };
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (!ended && std::chrono::steady_clock::now() < until) {
        ended = true;
        for (const char* copy : copies_) {
            if (!read_file(rc(copy)).empty()) {
                continue;
            }
            ended = false;
            if (step[copy] == 2) {
                continue;
            }
            const std::string text = read_file(out(copy));
            const std::map<std::string, unsigned> ids = ship_ids(parse_ships(text));
            const auto [own, enemy] = ownAndEnemy(copy);
            if (ids.count(own) == 0 || ids.count(enemy) == 0) {
                continue;
            }
            if (step[copy] == 0) {
                say(copy, "key 57 30000");  // Space, held to the end
                say(copy, "key 20");        // T: the targeting mode, from enemy ships to friendly ones
                step[copy] = 1;
                continue;
            }
            const std::vector<TargetChange> changes = parse_targets(text, ids.at(own));
            if (target_off(changes, ids.at(enemy)) != changes.end()) {
                say(copy, "key 55");  // keypad *: the nearest enemy, the enemy player ahead
                step[copy] = 2;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(ended) << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));
    const std::string host_log = read_file(dbg("host"));
    const std::string guest_log = read_file(dbg("guest"));
    EXPECT_EQ(step["host"], 2);
    EXPECT_EQ(step["guest"], 2);
    EXPECT_EQ(read_file(rc("host")), "0\n") << err_tail("host");
    EXPECT_EQ(read_file(rc("guest")), "0\n") << err_tail("guest");
    // The chat named the enemy player ahead.
    EXPECT_NE(host_log.find("chat: Red ahead: Guest."), std::string::npos) << host_log;
    EXPECT_NE(guest_log.find("chat: Blue ahead: Host."), std::string::npos) << guest_log;
    const std::string result = line_after(host_log, "netbattle: over: ");
    ASSERT_FALSE(result.empty()) << host_log;
    EXPECT_EQ(line_after(guest_log, "netbattle: over: "), result) << guest_log;
    EXPECT_NE(result.find("has no players left), "), std::string::npos) << result;
    const std::string after = line_after(host_log, "netbattle: over after ");
    ASSERT_FALSE(after.empty()) << host_log;
    const int seconds = std::atoi(after.c_str());
    EXPECT_LE(seconds, 120) << host_log;
    EXPECT_NE(host_log.find("netbattle: left space"), std::string::npos) << host_log;
    EXPECT_NE(guest_log.find("netbattle: left space"), std::string::npos) << guest_log;
    // The player whose wing was beaten.
    const std::string lost = result.rfind("Blue wins", 0) == 0 ? "Guest" : "Host";
    // Each copy's own ship, as that copy printed it: once T had the auto-targeting take the target
    // from the enemy player to a friendly ship, keypad * put it back.
    for (const char* copy : {"host", "guest"}) {
        const auto [own, enemy] = ownAndEnemy(copy);
        const std::map<std::string, unsigned> ids = ship_ids(parse_ships(read_file(out(copy))));
        ASSERT_EQ(ids.count(enemy), 1u) << copy;
        ASSERT_EQ(ids.count(own), 1u) << copy;
        const std::vector<TargetChange> changes = parse_targets(read_file(out(copy)), ids.at(own));
        std::string shown = "its targets:";
        for (const TargetChange& c : changes) {
            char one[40];
            std::snprintf(one, sizeof one, " %08x at %u;", c.target, c.at);
            shown += one;
        }
        const auto off = target_off(changes, ids.at(enemy));
        ASSERT_TRUE(off != changes.end()) << copy << ": T never took the target off " << enemy << "; " << shown;
        EXPECT_TRUE(std::any_of(off, changes.end(), [&](const TargetChange& c) { return c.target == ids.at(enemy); }))
            << copy << ": keypad * did not target " << enemy << "; " << shown;
        // The hits its own ship took, by attacker: the enemy player's first, and at least two.
        char enemyId[9];
        std::snprintf(enemyId, sizeof enemyId, "%08x", ids.at(enemy));
        char ownId[9];
        std::snprintf(ownId, sizeof ownId, "%08x", ids.at(own));
        const HitLog hits = parse_hits(read_file(out(copy)));
        const auto took = hits.find(ownId);
        std::string all = "hits taken by attacker:";
        for (const auto& [by, h] : took != hits.end() ? took->second : std::map<std::string, HitCount>()) {
            all += " " + by + " " + std::to_string(h.parts) + " from print " + std::to_string(h.first) + ";";
        }
        const auto fromEnemy = took != hits.end() ? took->second.find(enemyId) : std::map<std::string, HitCount>::const_iterator();
        if (took == hits.end() || fromEnemy == took->second.end()) {
            ADD_FAILURE() << copy << ": " << own << "'s ship took no hit from " << enemy << " (" << enemyId << ")"
                          << (lost == own ? ", and lost" : "") << "; " << all;
            continue;
        }
        EXPECT_GE(fromEnemy->second.parts, 2) << copy << ": " << own << "'s ship, " << all;
        for (const auto& [by, h] : took->second) {
            EXPECT_TRUE(by == enemyId || h.first > fromEnemy->second.first)
                << copy << ": " << own << "'s ship was hit by another before " << enemy << " (" << enemyId << "); " << all;
        }
        std::fprintf(stderr, "NetworkGame: %s's ship took %.0f damage in %d hits from %s%s\n", own.c_str(),
                     fromEnemy->second.damage, fromEnemy->second.parts, enemy.c_str(), lost == own ? ", and lost" : "");
    }
    std::fprintf(stderr, "NetworkGame: %s after %d s\n", result.c_str(), seconds);
}

// ---- The raiders of both wings ----

namespace {

// How far each raider closed in on the enemy player it was sent at, from the host's prints (the
// host flies the raiders): the distance at its first print with that player's ship as its target,
// and the least distance since, while that ship lived; `sentAt` is the network time (ms) of that
// first print.
struct Approach {
    double first = -1.0;
    double least = -1.0;
    unsigned sentAt = 0;
};

std::map<std::string, Approach> raider_approaches(const ShipLog& log, const std::string& bluePlayer,
                                                  const std::string& redPlayer)
{
    std::map<std::string, Approach> approaches;
    for (const auto& [period, ships] : log) {
        std::map<std::string, const ShipState*> players;
        std::map<std::string, unsigned> ids;
        for (const auto& [id, s] : ships) {
            if (s.name == bluePlayer || s.name == redPlayer) {
                players[s.name] = &s;
                ids[s.name] = static_cast<unsigned>(std::stoul(id, nullptr, 16));
            }
        }
        for (const auto& [id, s] : ships) {
            if (s.name.find(" Raider ") == std::string::npos) {
                continue;
            }
            const std::string enemy = s.name[0] == 'B' ? redPlayer : bluePlayer;
            const auto player = players.find(enemy);
            if (player == players.end() || player->second->alive == 0 || s.target != ids[enemy]) {
                continue;
            }
            const ShipState& p = *player->second;
            const double d = std::hypot(s.x - p.x, s.y - p.y, s.z - p.z);
            Approach& a = approaches[s.name];
            a.sentAt = a.first < 0.0 ? s.at : a.sentAt;
            a.first = a.first < 0.0 ? d : a.first;
            a.least = a.least < 0.0 ? d : std::min(a.least, d);
        }
    }
    return approaches;
}

// The network time (ms) at which the copy's own player's ship was lost, as its log says ("netbattle:
// player N lost its ship at T"); -1 when it was not lost.
long long lost_at(const std::string& log)
{
    const std::string at = line_after(log, " lost its ship at ");
    return at.empty() ? -1 : std::atoll(at.c_str());
}

}  // namespace

// The same two copies with the same input (both players target the nearest enemy and fire, as the
// README says) play to the end twice, the host Blue (the lobby's teams) and then the host Red (its
// TEAM column stepped behind the guest's). The host flies the raiders of both wings, and both pairs
// go for the enemy player alike: in both set-ups every raider is sent at the enemy player's ship
// and closes in on it (by 500 of the 4700 between them at least), whichever machine owns that
// ship, all four are sent in the same pass of the once-a-second orders (their first prints aimed at
// the player lie within 1.5 s of each other), and each player's ship is hit by a raider of the
// other wing. The mirrored fight often ends with both players' ships lost in one volley, and the
// result follows when each was lost on the network clock, not which news reached the host first
// (the host's own loss always does): the wing whose player was lost first is beaten, and losses
// within half a second of each other are a draw.
TEST_F(NetworkGame, BothWingsRaidersFightWhoeverHosts)
{
    const struct {
        const char* hostClicks;
        const char* hostWing;
    } setups[] = {{"", "Blue"}, {"319 66 319 66", "Red"}};
    const char* const raiders[] = {"Blue Raider 1", "Blue Raider 2", "Red Raider 1", "Red Raider 2"};
    constexpr double kClosedIn = 500.0;
    constexpr long long kSameVolleyMs = 500;
    std::string results;
    for (const auto& setup : setups) {
        SCOPED_TRACE(std::string("host ") + setup.hostWing);
        if (setup.hostClicks[0] != '\0') {
            // Fresh copies, as the first game's were.
            TearDown();
            SetUp();
        }
        ASSERT_TRUE(startPair(*this, 1, setup.hostClicks));
        const std::string hostLine = std::string("netbattle: player 0 in TVS Kite for ") + setup.hostWing;
        ASSERT_TRUE(wait_for(dbg("host"), hostLine, 120)) << read_file(dbg("host"));
        // Both fly as in flyToTheEnd until the host has the result; then both end at once.
        bool over = false;
        for (int tick = 0; tick < 300 && !over; ++tick) {
            for (const char* copy : copies_) {
                if (read_file(dbg(copy)).find("netbattle: player ") == std::string::npos) {
                    continue;
                }
                if (tick % 4 == 0) {
                    say(copy, "key 55");  // keypad *: the nearest enemy
                }
                if (tick % 10 == 0) {
                    say(copy, "key 57 570");  // Space, held most of the next ten seconds
                }
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
            over = read_file(dbg("host")).find("netbattle: over: ") != std::string::npos ||
                   !read_file(rc("host")).empty();
        }
        ASSERT_TRUE(wait_for(dbg("guest"), "netbattle: over: ", 30)) << read_file(dbg("guest"));
        for (const char* copy : copies_) {
            say(copy, "quit");
        }
        ASSERT_TRUE(wait_ended(300)) << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));
        const std::string hostLog = read_file(dbg("host"));
        const std::string guestLog = read_file(dbg("guest"));
        const std::string result = line_after(hostLog, "netbattle: over: ");
        ASSERT_FALSE(result.empty()) << hostLog;
        EXPECT_EQ(line_after(guestLog, "netbattle: over: "), result) << guestLog;

        // The raiders, from the host's prints (the host flies them).
        const bool hostBlue = setup.hostWing == std::string("Blue");
        const std::string bluePlayer = hostBlue ? "Host" : "Guest";
        const std::string redPlayer = hostBlue ? "Guest" : "Host";
        const std::map<std::string, Approach> approaches =
            raider_approaches(parse_ships(read_file(out("host"))), bluePlayer, redPlayer);
        unsigned firstSent = ~0u, lastSent = 0;
        for (const char* raider : raiders) {
            const auto found = approaches.find(raider);
            ASSERT_NE(found, approaches.end()) << raider << " never sent at the enemy player\n" << hostLog;
            const Approach& a = found->second;
            firstSent = std::min(firstSent, a.sentAt);
            lastSent = std::max(lastSent, a.sentAt);
            EXPECT_LE(a.least, a.first - kClosedIn) << raider << " did not close in: from " << a.first << " to "
                                                    << a.least << "\n" << read_file(out("host"));
        }
        EXPECT_LE(lastSent - firstSent, 1500u) << "raiders sent from " << firstSent << " to " << lastSent
                                               << " ms\n" << read_file(out("host"));
        // Each player's ship, on its own copy, was hit by a raider of the other wing.
        for (const char* copy : copies_) {
            const std::string own = copy == std::string("host") ? "Host" : "Guest";
            const ShipLog ships = parse_ships(read_file(out(copy)));
            std::map<unsigned, std::string> names;
            for (const auto& [period, seen] : ships) {
                for (const auto& [id, s] : seen) {
                    names[static_cast<unsigned>(std::stoul(id, nullptr, 16))] = s.name;
                }
            }
            const std::string enemyRaider = (own == bluePlayer ? "Red" : "Blue") + std::string(" Raider ");
            bool hit = false;
            for (const auto& [period, seen] : ships) {
                for (const auto& [id, s] : seen) {
                    hit = hit || (s.name == own && names[s.by].rfind(enemyRaider, 0) == 0);
                }
            }
            EXPECT_TRUE(hit) << own << " was never hit by a " << enemyRaider << "\n" << read_file(out(copy));
        }

        // The result follows the losses' times on the network clock.
        const long long hostLost = lost_at(hostLog);
        const long long guestLost = lost_at(guestLog);
        ASSERT_TRUE(hostLost >= 0 || guestLost >= 0) << result << "\n" << hostLog << "\n----\n" << guestLog;
        std::string expected;
        if (hostLost >= 0 && guestLost >= 0 && std::llabs(hostLost - guestLost) <= kSameVolleyMs) {
            expected = "Draw (each wing has no players left)";
        } else {
            const bool hostFirst = guestLost < 0 || (hostLost >= 0 && hostLost < guestLost);
            const std::string beaten = hostFirst == hostBlue ? "Blue" : "Red";
            expected = (beaten == "Blue" ? "Red" : "Blue") + std::string(" wins (") + beaten + " has no players left)";
        }
        EXPECT_EQ(result.substr(0, expected.size()), expected)
            << "the host's player lost at " << hostLost << ", the guest's at " << guestLost << " (ms)";
        results += std::string(results.empty() ? "" : "; ") + "host " + setup.hostWing + ": " + result +
                   " (host lost at " + std::to_string(hostLost) + ", guest at " + std::to_string(guestLost) + ")";
    }
    std::fprintf(stderr, "NetworkGame: %s\n", results.c_str());
}

// The two players' ships stand nose to nose from the moment each copy shows them: on both copies,
// at every print of the first seconds, Blue's player (the host) faces along +z at Red and Red's
// (the guest, turned about as its copy makes it) along -z at Blue. A copy that makes the other
// machine's ship facing the way it was loaded and turns it about in flight shows Red's ship
// looking away from Blue for its first second.
TEST_F(NetworkGame, BothPlayersShipsStartNoseToNoseOnEveryCopy)
{
    ASSERT_TRUE(startPair(*this));
    // Both copies print their ships for some seconds, then end.
    const auto bothShown = [this] {
        for (const char* copy : copies_) {
            int seen = 0;
            for (const auto& [period, ships] : parse_ships(read_file(out(copy)))) {
                seen += std::count_if(ships.begin(), ships.end(), [](const auto& s) { return s.second.name == "Guest"; }) != 0 &&
                                std::count_if(ships.begin(), ships.end(), [](const auto& s) { return s.second.name == "Host"; }) != 0
                            ? 1
                            : 0;
            }
            if (seen < 3) {
                return false;
            }
        }
        return true;
    };
    for (int i = 0; i < 120 && !bothShown(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    for (const char* copy : copies_) {
        say(copy, "quit");
    }
    ASSERT_TRUE(wait_ended(120)) << read_file(dbg("host")) << "\n----\n" << read_file(dbg("guest"));
    ASSERT_TRUE(bothShown()) << read_file(out("host")) << "\n----\n" << read_file(out("guest"));
    for (const char* copy : copies_) {
        SCOPED_TRACE(copy);
        const std::string text = read_file(out(copy));
        const ShipLog ships = parse_ships(text);
        // "facing PERIOD ID X Y Z": the ship's nose in world axes, for the prints where the ship
        // bears its player's name (the scenario names it once it is placed).
        std::istringstream in(text);
        std::map<std::string, int> checked;
        for (std::string line; std::getline(in, line);) {
            std::istringstream f(line);
            std::string word, id;
            unsigned period = 0;
            double x = 0, y = 0, z = 0;
            if (!(f >> word >> period >> id >> x >> y >> z) || word != "facing") {
                continue;
            }
            const auto print = ships.find(period);
            const auto ship = print != ships.end() ? print->second.find(id) : std::map<std::string, ShipState>::const_iterator();
            if (print == ships.end() || ship == print->second.end()) {
                continue;
            }
            const std::string& name = ship->second.name;
            if (name != "Host" && name != "Guest") {
                continue;
            }
            const double along = name == "Host" ? z : -z;
            EXPECT_GE(along, 0.999) << name << " at print " << period << " faces " << x << " " << y << " " << z;
            ++checked[name];
        }
        EXPECT_GE(checked["Host"], 3);
        EXPECT_GE(checked["Guest"], 3);
    }
}
