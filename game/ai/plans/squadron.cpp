/*
 * Keeps a global doubly linked list of squadron agents and lets a text message stop a whole
 * squadron. Constructing an agent links it at the tail and destroying it unlinks it, so the list
 * needs no separate registration. The stop message adds a plan whose process orders each member to
 * stop through that ship's own AI. Once a frame StepSquadrons first deletes the empty squadrons
 * and then lets the remaining ones think.
 */
#include "game/ai/plans/squadron.h"

#include <strings.h>

#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

RSquadronAI* g_first = nullptr;
RSquadronAI* g_last = nullptr;

class RStopSquadron : public RProcess {
public:
    explicit RStopSquadron(RSquadronAI* squadron) : RProcess("RStopSquadron"), squadron_(squadron) {}
    int16_t Execute() override
    {
        if (!stopped_) {
            stopped_ = true;
            // The orders go out on the first step only, so a ship that joins later is not stopped
            // by this process.
            for (int i = 0; i < squadron_->MemberCount(); ++i) {
                OrderStop(GetShipAI(squadron_->Member(i)));
            }
        }
        return RUNNING;
    }

private:
    RSquadronAI* squadron_;
    bool stopped_ = false;
};

const char* LeaderName(const RSquadronAI* squadron)
{
    return squadron->Leader() != nullptr ? squadron->Leader()->name : "(none)";
}

}  // namespace

RSquadronAI::RSquadronAI(Ship* leader) : RIA("squadron"), leader_(leader)
{
    previous_ = g_last;
    if (g_last != nullptr) {
        g_last->next_ = this;
    } else {
        g_first = this;
    }
    g_last = this;
    if (leader != nullptr) {
        AddMember(leader);
    }
}

RSquadronAI::~RSquadronAI()
{
    // Frees the nodes only; the ships belong to others. The unlinking below also moves g_first and
    // g_last, which both become null when the last squadron goes.
    while (members_ != nullptr) {
        Node* node = members_;
        members_ = node->next;
        delete node;
    }
    if (previous_ != nullptr) {
        previous_->next_ = next_;
    } else {
        g_first = next_;
    }
    if (next_ != nullptr) {
        next_->previous_ = previous_;
    } else {
        g_last = previous_;
    }
}

int RSquadronAI::HandleOtherMessage(const char* text, int32_t, void*)
{
    if (text == nullptr || strcasecmp(text, "stopsquadron") != 0) {
        return 0;
    }
    debug_print("Squadron led by %s ordered to stop\n", LeaderName(this));
    // Each accepted message adds a new plan, even if an earlier stop plan is still there.
    AddPlan(new StopSquadronPlan(this));
    return 1;
}

void RSquadronAI::AddMember(Ship* ship)
{
    if (ship == nullptr || IsMember(ship) != 0) {
        return;
    }
    // Does not touch leader_: a squadron built without a leader stays leaderless when ships join.
    members_ = new Node{ship, members_};
}

int RSquadronAI::RemoveMember(Ship* ship)
{
    // link addresses the pointer that leads to the node, so removing the head needs no special
    // case.
    for (Node** link = &members_; *link != nullptr; link = &(*link)->next) {
        Node* node = *link;
        if (node->ship != ship) {
            continue;
        }
        *link = node->next;
        delete node;
        if (leader_ == ship) {
            // The head is the newest member. If A leads and B then C joined, the list is C, B, A,
            // and removing A makes C the leader. Removing the last member leaves no leader.
            leader_ = members_ != nullptr ? members_->ship : nullptr;
        }
        return 1;
    }
    return 0;
}

int RSquadronAI::IsMember(const Ship* ship) const
{
    for (const Node* node = members_; node != nullptr; node = node->next) {
        if (node->ship == ship) {
            return 1;
        }
    }
    return 0;
}

Ship* RSquadronAI::Member(int index) const
{
    const Node* node = members_;
    for (int i = 0; i < index && node != nullptr; ++i) {
        node = node->next;
    }
    // A negative index skips the walk and ends at the head, hence the extra test; an index past
    // the end gives null too.
    return index >= 0 && node != nullptr ? node->ship : nullptr;
}

int RSquadronAI::MemberCount() const
{
    int n = 0;
    for (const Node* node = members_; node != nullptr; node = node->next) {
        ++n;
    }
    return n;
}

StopSquadronPlan::StopSquadronPlan(RSquadronAI* squadron) : RPlan("StopSquadronPlan", squadron), squadron_(squadron) {}

RProcess* StopSquadronPlan::CreateProcess()
{
    debug_print("  Loading StopSquadronProcess for %s's squadron\n", LeaderName(squadron_));
    return new RStopSquadron(squadron_);
}

RSquadronAI* squadronFirst()
{
    return g_first;
}

RSquadronAI* FindSquadronOfShip(const Ship* ship)
{
    for (RSquadronAI* squadron = g_first; squadron != nullptr; squadron = squadron->Next()) {
        if (squadron->IsMember(ship) != 0) {
            return squadron;
        }
    }
    return nullptr;
}

void squadronForgetShip(Ship* ship)
{
    // A ship may serve in more than one squadron: none may keep it once it is gone.
    for (RSquadronAI* squadron = g_first; squadron != nullptr; squadron = squadron->Next()) {
        squadron->RemoveMember(ship);
    }
}

void StepSquadrons()
{
    for (RSquadronAI* squadron = g_first; squadron != nullptr;) {
        // Fetched before the delete, which would destroy the link.
        RSquadronAI* next = squadron->Next();
        if (squadron->MemberCount() == 0) {
            delete squadron;
        }
        squadron = next;
    }
    for (RSquadronAI* squadron = g_first; squadron != nullptr; squadron = squadron->Next()) {
        // The loop reads Next() after Think() returns, so a squadron must not be deleted during
        // its own step.
        squadron->Think();
    }
}

void squadronFreeAll()
{
    // Terminates because the destructor advances g_first.
    while (g_first != nullptr) {
        delete g_first;
    }
}
