// lwowrite: turns a readable model description into a LightWave object file.
//
//   lwowrite model.txt model.lwo [shield.sld]
//
// With a third name the model is a shield bubble and its companion list file is written too:
// per point, the polygons that use it (list A) and the points that share a polygon with it
// (list B), big-endian.
//
// One command per line ('#' starts a comment):
//   point X Y Z
//   surface NAME                      declares a surface; the lines below describe it (a name
//                                     with spaces is written in double quotes, here and below)
//   colour R G B | flags N | luminosity N | diffuse N | specular N | transparency N (N of 256)
//   smoothing RADIANS
//   texture planar|cylindrical|spherical x|y|z IMAGE SX SY SZ CX CY CZ
//   alpha planar|cylindrical|spherical x|y|z IMAGE
//   repeat U V | velocity X Y Z
//   polygon SURFACE I J K ...         SURFACE is a declared name; indices count from 0
//   box SURFACE CX CY CZ SX SY SZ     six quads around a centre
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lwowrite/lwob_writer.h"

namespace {

int fail(int line, const std::string& why)
{
    std::cerr << "lwowrite: line " << line << ": " << why << "\n";
    return 1;
}

std::string mapKind(const std::string& kind)
{
    if (kind == "planar") {
        return "Planar Image Map";
    }
    if (kind == "cylindrical") {
        return "Cylindrical Image Map";
    }
    if (kind == "spherical") {
        return "Spherical Image Map";
    }
    return "";
}

int axisFlag(const std::string& axis)
{
    return axis == "x" ? 1 : axis == "y" ? 2 : axis == "z" ? 4 : 0;
}

void putBe(std::string& out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>(v >> (8 * i)));
    }
}

std::string shieldLists(const lwob::Model& model)
{
    const size_t n = model.points.size();
    std::vector<std::vector<uint16_t>> uses(n);
    std::vector<std::set<uint16_t>> neighbours(n);
    for (size_t p = 0; p < model.polygons.size(); ++p) {
        for (uint16_t i : model.polygons[p].indices) {
            uses[i].push_back(static_cast<uint16_t>(p));
            for (uint16_t j : model.polygons[p].indices) {
                if (j != i) {
                    neighbours[i].insert(j);
                }
            }
        }
    }
    std::string out;
    putBe(out, static_cast<uint32_t>(n), 2);
    for (const auto& list : uses) {
        putBe(out, static_cast<uint32_t>(list.size()), 4);
        for (uint16_t v : list) {
            putBe(out, v, 2);
        }
    }
    for (const auto& list : neighbours) {
        putBe(out, static_cast<uint32_t>(list.size()), 4);
        for (uint16_t v : list) {
            putBe(out, v, 2);
        }
    }
    return out;
}

bool writeFile(const char* name, const std::string& bytes)
{
    std::ofstream file(name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::cerr << "lwowrite: cannot write " << name << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: lwowrite model.txt model.lwo [shield.sld]\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "lwowrite: cannot read " << argv[1] << "\n";
        return 1;
    }
    lwob::Model model;
    std::map<std::string, uint16_t> surfaces;
    lwob::SurfaceChunk* current = nullptr;
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        const size_t hash = text.find('#');
        if (hash != std::string::npos) {
            text.resize(hash);
        }
        std::istringstream line(text);
        std::string cmd;
        if (!(line >> cmd)) {
            continue;
        }
        if (cmd == "point") {
            float x, y, z;
            if (!(line >> x >> y >> z)) {
                return fail(lineNo, "point needs X Y Z");
            }
            model.addPoint(x, y, z);
        } else if (cmd == "surface") {
            std::string name;
            if (!(line >> std::quoted(name))) {
                return fail(lineNo, "surface needs a name");
            }
            surfaces[name] = model.addSurface(name);
            current = &model.describe(name);
        } else if (cmd == "polygon" || cmd == "box") {
            std::string name;
            line >> std::quoted(name);
            const auto it = surfaces.find(name);
            if (it == surfaces.end()) {
                return fail(lineNo, "unknown surface " + name);
            }
            if (cmd == "box") {
                float c[3], s[3];
                if (!(line >> c[0] >> c[1] >> c[2] >> s[0] >> s[1] >> s[2])) {
                    return fail(lineNo, "box needs CX CY CZ SX SY SZ");
                }
                model.addBox(it->second, c[0], c[1], c[2], s[0], s[1], s[2]);
                continue;
            }
            std::vector<uint16_t> indices;
            long i;
            while (line >> i) {
                if (i < 0 || static_cast<size_t>(i) >= model.points.size()) {
                    return fail(lineNo, "point index out of range");
                }
                indices.push_back(static_cast<uint16_t>(i));
            }
            if (indices.empty() || indices.size() > 32) {
                return fail(lineNo, "a polygon has 1 to 32 points");
            }
            model.addPolygon(it->second, indices);
        } else if (current == nullptr) {
            return fail(lineNo, cmd + " outside a surface");
        } else if (cmd == "colour") {
            int r, g, b;
            if (!(line >> r >> g >> b)) {
                return fail(lineNo, "colour needs R G B");
            }
            current->colour(r, g, b);
        } else if (cmd == "flags" || cmd == "luminosity" || cmd == "diffuse" || cmd == "specular" ||
                   cmd == "transparency") {
            unsigned v;
            if (!(line >> v)) {
                return fail(lineNo, cmd + " needs a number");
            }
            const std::string tag = cmd == "flags"        ? "FLAG"
                                    : cmd == "luminosity" ? "LUMI"
                                    : cmd == "diffuse"    ? "DIFF"
                                    : cmd == "specular"   ? "SPEC"
                                                          : "TRAN";
            current->u16(tag, static_cast<uint16_t>(v));
        } else if (cmd == "smoothing") {
            float a;
            if (!(line >> a)) {
                return fail(lineNo, "smoothing needs an angle");
            }
            current->real("SMAN", a);
        } else if (cmd == "texture" || cmd == "alpha") {
            std::string kind, axis, image;
            if (!(line >> kind >> axis >> image) || mapKind(kind).empty() || axisFlag(axis) == 0) {
                return fail(lineNo, cmd + " needs planar|cylindrical|spherical x|y|z IMAGE");
            }
            current->text(cmd == "texture" ? "CTEX" : "TTEX", mapKind(kind));
            current->u16("TFLG", static_cast<uint16_t>(axisFlag(axis)));
            if (cmd == "texture") {
                float s[3], c[3];
                if (!(line >> s[0] >> s[1] >> s[2] >> c[0] >> c[1] >> c[2])) {
                    return fail(lineNo, "texture needs SX SY SZ CX CY CZ");
                }
                current->vec("TSIZ", s[0], s[1], s[2]);
                current->vec("TCTR", c[0], c[1], c[2]);
            }
            current->text("TIMG", image);
        } else if (cmd == "repeat") {
            float u, v;
            if (!(line >> u >> v)) {
                return fail(lineNo, "repeat needs U V");
            }
            current->real("TFP0", u);
            current->real("TFP1", v);
        } else if (cmd == "velocity") {
            float x, y, z;
            if (!(line >> x >> y >> z)) {
                return fail(lineNo, "velocity needs X Y Z");
            }
            current->vec("TVEL", x, y, z);
        } else {
            return fail(lineNo, "unknown command " + cmd);
        }
    }
    if (!writeFile(argv[2], lwob::bytes(model))) {
        return 1;
    }
    return argc == 4 && !writeFile(argv[3], shieldLists(model)) ? 1 : 0;
}
