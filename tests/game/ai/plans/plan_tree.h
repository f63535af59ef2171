// The plan tests' view of a plan's process tree: what RProcess::Print writes, folded so that a
// composite's chain of same-named binary nodes reads as one list, e.g.
// "RDisabling(RSlowToStop, RUpdateShipCoords)". Also the debug lines the tree's building wrote.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/ai/core/ria.h"
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/tasks/procvars.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace plantree {

struct Node {
    std::string name;
    std::vector<Node> children;
};

inline size_t Indent(const std::string& line)
{
    size_t n = 0;
    while (n < line.size() && line[n] == ' ') {
        ++n;
    }
    return n;
}

inline Node Parse(const std::vector<std::string>& lines, size_t& i)
{
    Node node{lines[i].substr(Indent(lines[i])), {}};
    const size_t own = Indent(lines[i]);
    ++i;
    while (i < lines.size() && Indent(lines[i]) > own) {
        node.children.push_back(Parse(lines, i));
    }
    return node;
}

inline bool IsComposite(const std::string& name)
{
    return name == "RDisabling" || name == "RSequential" || name == "RConcurrent";
}

inline std::string Render(const Node& node)
{
    if (node.children.empty()) {
        return node.name;
    }
    std::string out = node.name + "(";
    bool first = true;
    const auto add = [&](const Node& child, const auto& self) -> void {
        // A composite's list is its own binary nodes nested on either side.
        if (IsComposite(node.name) && child.name == node.name) {
            for (const Node& c : child.children) {
                self(c, self);
            }
            return;
        }
        out += (first ? "" : ", ") + Render(child);
        first = false;
    };
    for (const Node& child : node.children) {
        add(child, add);
    }
    return out + ")";
}

// The folded tree of a process; the process is kept.
inline std::string Tree(RProcess* process)
{
    if (process == nullptr) {
        return "(none)";
    }
    const DebugOutputFn was = debug_get_output();
    const std::string before = testdebug::text;
    testdebug::text.clear();
    debug_set_output(testdebug::capture);
    process->Print(0);
    debug_set_output(was);
    std::vector<std::string> lines;
    std::istringstream in(testdebug::text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    testdebug::text = before;
    size_t i = 0;
    return lines.empty() ? "" : Render(Parse(lines, i));
}

// Builds the plan's tree, capturing the debug lines written meanwhile into `lines`.
inline std::string Tree(RPlan& plan, std::string* lines = nullptr)
{
    const DebugOutputFn was = debug_get_output();
    testdebug::text.clear();
    debug_set_output(testdebug::capture);
    std::unique_ptr<RProcess> process(plan.CreateProcess());
    debug_set_output(was);
    if (lines != nullptr) {
        *lines = testdebug::text;
    }
    return Tree(process.get());
}

// The first process of that name under the binary composites of the tree, or none.
inline RProcess* Find(RProcess* root, const std::string& name)
{
    if (root == nullptr || name == root->Name()) {
        return root;
    }
    if (auto* pair = dynamic_cast<RBinaryOperator*>(root)) {
        RProcess* found = Find(pair->ChildA(), name);
        return found != nullptr ? found : Find(pair->ChildB(), name);
    }
    return nullptr;
}

// Input i of the named process, read as a double (an int cell is widened).
inline double InputOf(RProcess* root, const std::string& name, int i)
{
    RProcess* p = Find(root, name);
    if (p == nullptr) {
        return -12345.0;
    }
    const RRSVar* cell = p->Inputs() != nullptr ? p->Inputs()->Slot(i) : nullptr;
    if (cell != nullptr && cell->type == RRSVar::kInt) {
        return cell->value.i;
    }
    return InputDouble(p, i);
}

}  // namespace plantree
