/*
 * Turns script source text into a compiled image and turns such an image back into a listing.
 * Assembly works in two passes: the first reads the source line by line into a list of items plus
 * tables of labels, procedures, names and strings. Once the table and block sizes are known, each
 * item gets its address; the second pass then resolves references and writes big-endian bytes.
 * Because labels and procedures hold item indices until then, code may refer to names declared
 * further down. Disassembly checks the block sizes in file order before it walks the code, and
 * both directions share the opcode catalogue for mnemonics.
 */
#include "game/script/scriptasm.h"

#include "game/script/interpret.h"
#include "game/script/opcodes.h"
#include "zwk/bytes.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// The quoted flag keeps string text apart from syntax: "12" in quotes is a string operand and not
// a number, and a quoted word ending in a colon is not taken for a label.
struct Token {
    std::string text;
    bool quoted = false;
};

// Says how the second pass finds a push constant. None and Immediate use the stored number, while
// Label, Proc, Ident and String look up the item's ref in the matching table.
enum class Operand { None, Immediate, Label, Proc, Ident, String };

// One unit of output: a bare code word (2 bytes), a raw long (4 bytes) or a push with its constant
// (6 bytes). The line number is kept because an unknown label or procedure is only noticed after
// the whole source has been read.
struct Item {
    uint16_t code = 0;
    uint16_t tag = 0;  // push: the code word, which is the tag of the value
    bool push = false;
    bool raw_long = false;
    Operand operand = Operand::None;
    uint32_t immediate = 0;
    std::string ref;
    int line = 0;
};

// Declared and imported procedures share this record and differ only in the flags, so both take an
// index in the procedure table and can be named by callproc.
struct Proc {
    std::string name;
    uint32_t args = 0;
    uint32_t flags = 0;
    // An index into the item list and not an address. It equals the list's size when no code
    // follows the declaration, which is why the address table has one extra slot.
    size_t item = 0;  // first item of the body
};

// What the first pass collects. The order of procs fixes the procedure indices, and the order of
// identifiers and strings fixes their place in the output blocks.
struct Assembly {
    std::vector<Item> items;
    // Label name to the index of the item that follows it; item sizes and the code's start turn it
    // into an address later.
    std::map<std::string, size_t> labels;
    std::vector<Proc> procs;
    std::vector<std::string> identifiers;
    std::vector<std::string> strings;
    bool has_entry = false;
    size_t entry_item = 0;
    int macro_serial = 0;
};

// High byte first, so 0x8004 is written as 80 04. Bits above the low sixteen are dropped.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Splits a line at spaces and commas. A comment sign ends the line only outside quotes, since the
// string loop consumes its own characters, and an opening quote also ends a bare word. An empty
// string still yields a token, so it counts as an operand.
bool tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error)
{
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ';' || c == '#') {
            break;
        }
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
            continue;
        }
        Token token;
        if (c == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash takes the next character with it, so an escaped quote does not close
                // the string. Characters other than n, t and x stand for themselves, which covers
                // the escaped quote and backslash.
                if (d == '\\' && i < line.size()) {
                    d = line[i++];
                    switch (d) {
                    case 'n':
                        d = '\n';
                        break;
                    case 't':
                        d = '\t';
                        break;
                    case 'x': {
                        const std::string hex = line.substr(i, 2);
                        // Both digits are checked first because strtoul would also accept a sign
                        // or leading space, and the substring is shorter than two at the end of a
                        // line.
                        if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                            !std::isxdigit(static_cast<unsigned char>(hex[1]))) {
                            *error = "bad \\x escape";
                            return false;
                        }
                        d = static_cast<char>(std::strtoul(hex.c_str(), nullptr, 16));
                        i += 2;
                        // Strings are stored with a closing zero byte, so a zero inside one would
                        // cut it short and make the rest unreachable by its offset.
                        if (d == 0) {
                            *error = "a string cannot hold a NUL";
                            return false;
                        }
                        break;
                    }
                    default:
                        break;
                    }
                }
                token.text.push_back(d);
            }
            if (!closed) {
                *error = "unterminated string";
                return false;
            }
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ',' &&
                   line[i] != ';' && line[i] != '#' && line[i] != '"') {
                token.text.push_back(line[i++]);
            }
        }
        tokens->push_back(token);
    }
    return true;
}

// Base 0 lets the prefix choose the radix: 0x10 is 16 and 010 is 8. The range joins signed and
// unsigned 32-bit values, so -1 and 4294967295 both give 0xFFFFFFFF. Text without digits fails
// because the end pointer stays on its first character.
bool parse_integer(const std::string& text, uint32_t* value)
{
    if (text.empty()) {
        return false;
    }
    const char* s = text.c_str();
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 0);
    if (*end != 0 || v < -2147483648LL || v > 4294967295LL) {
        return false;
    }
    *value = static_cast<uint32_t>(static_cast<int64_t>(v));
    return true;
}

bool parse_float(const std::string& text, uint32_t* bits)
{
    std::string s = text;
    // A trailing f is dropped as a suffix, so 1.5f reads as 1.5, but in a 0x number it is a hex
    // digit and must stay.
    if (!s.empty() && (s.back() == 'f' || s.back() == 'F') && s.find("0x") == std::string::npos) {
        s.pop_back();
    }
    char* end = nullptr;
    const float f = std::strtof(s.c_str(), &end);
    if (s.empty() || *end != 0) {
        return false;
    }
    // The constant holds the float's bit pattern and not a converted integer: 1.5 becomes
    // 0x3FC00000.
    std::memcpy(bits, &f, 4);
    return true;
}

// Keeps one copy of each text in order of first use, so repeated operands share one offset. The
// search is linear.
size_t intern(std::vector<std::string>& table, const std::string& text)
{
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] == text) {
            return i;
        }
    }
    table.push_back(text);
    return table.size() - 1;
}

Item make_op(uint16_t code, int line)
{
    Item item;
    item.code = code;
    item.line = line;
    return item;
}

// Starts each push as an int, which suits labels, procedure indices and identifier offsets as well
// as numbers. Callers overwrite both code and tag for strings, floats and pushraw.
Item make_push(Operand operand, uint32_t immediate, const std::string& ref, int line)
{
    Item item;
    item.push = true;
    item.code = kTagInt;
    item.tag = kTagInt;
    item.operand = operand;
    item.immediate = immediate;
    item.ref = ref;
    item.line = line;
    return item;
}

// The order of the tests decides the type: quoted text first, then the prefixes, then integer,
// then float, so 2 is an int and 2.0 a float. A lone prefix character has no name after it, falls
// through to the numbers and is refused.
bool parse_push_operand(Assembly& a, const Token& t, int line, Item* item, std::string* error)
{
    if (t.quoted) {
        *item = make_push(Operand::String, 0, t.text, line);
        item->code = item->tag = kTagString;
        // Strings, like $ names below, are entered during the first pass because their blocks come
        // before the code, and their sizes must be known before addresses can be given out.
        intern(a.strings, t.text);
        return true;
    }
    const std::string& s = t.text;
    if (s.size() > 1 && s[0] == '@') {
        *item = make_push(Operand::Label, 0, s.substr(1), line);
        return true;
    }
    if (s.size() > 1 && s[0] == '%') {
        *item = make_push(Operand::Proc, 0, s.substr(1), line);
        return true;
    }
    if (s.size() > 1 && s[0] == '$') {
        *item = make_push(Operand::Ident, 0, s.substr(1), line);
        intern(a.identifiers, s.substr(1));
        return true;
    }
    uint32_t value = 0;
    if (parse_integer(s, &value)) {
        *item = make_push(Operand::Immediate, value, "", line);
        return true;
    }
    if (parse_float(s, &value)) {
        *item = make_push(Operand::Immediate, value, "", line);
        item->code = item->tag = kTagFloat;
        return true;
    }
    *error = "bad push operand '" + s + "'";
    return false;
}

// Handles one source line: leading labels, then a directive, a macro or a plain opcode. Success
// may add no item, one or several. A failure ends the whole assembly, so partly filled tables are
// not used afterwards.
bool parse_line(Assembly& a, const std::string& text, int line, std::string* error)
{
    std::vector<Token> tokens;
    if (!tokenize(text, &tokens, error)) {
        return false;
    }
    size_t at = 0;
    // Several labels may lead one line and then share an index. A label on a line of its own names
    // the next item, whichever later line supplies it, or the closing exit if none follows.
    while (at < tokens.size() && !tokens[at].quoted && tokens[at].text.size() > 1 && tokens[at].text.back() == ':') {
        const std::string label = tokens[at].text.substr(0, tokens[at].text.size() - 1);
        if (a.labels.count(label) != 0) {
            *error = "label '" + label + "' defined twice";
            return false;
        }
        a.labels[label] = a.items.size();
        ++at;
    }
    if (at == tokens.size()) {
        return true;
    }
    const std::string word = tokens[at].text;
    const std::vector<Token> args(tokens.begin() + static_cast<std::ptrdiff_t>(at) + 1, tokens.end());
    // Checks for an exact operand count and sets the message itself. Some callers below replace
    // that message with one that describes the expected value.
    auto need = [&](size_t n) {
        if (args.size() != n) {
            *error = "'" + word + "' takes " + std::to_string(n) + " operand(s)";
            return false;
        }
        return true;
    };
    if (word == ".proc" || word == ".import") {
        if (args.size() < 2) {
            *error = word + " needs a name and an argument count";
            return false;
        }
        Proc proc;
        proc.name = args[0].text;
        if (!parse_integer(args[1].text, &proc.args)) {
            *error = "bad argument count '" + args[1].text + "'";
            return false;
        }
        for (size_t i = 2; i < args.size(); ++i) {
            if (args[i].text == "critical") {
                proc.flags |= kProcCritical;
            } else {
                *error = "unknown procedure flag '" + args[i].text + "'";
                return false;
            }
        }
        if (word == ".import") {
            proc.flags |= kProcImported;
        }
        // References search by name and take the first match, so a second declaration under the
        // same name could never be reached. Imports count too, but labels are a separate set.
        for (const Proc& other : a.procs) {
            if (other.name == proc.name) {
                *error = "procedure '" + proc.name + "' declared twice";
                return false;
            }
        }
        proc.item = a.items.size();
        a.procs.push_back(proc);
        return true;
    }
    if (word == ".entry") {
        a.has_entry = true;
        // Records the position of the next item, so the entry is whatever code follows the
        // directive. A later .entry replaces an earlier one.
        a.entry_item = a.items.size();
        return need(0);
    }
    if (word == ".word" || word == "op") {
        uint32_t value = 0;
        // The value is unsigned by now, so negative numbers are refused as well: -1 arrives as
        // 0xFFFFFFFF, above 0xFFFF.
        if (!need(1) || !parse_integer(args[0].text, &value) || value > 0xFFFF) {
            *error = "'" + word + "' needs one 16-bit value";
            return false;
        }
        a.items.push_back(make_op(static_cast<uint16_t>(value), line));
        return true;
    }
    if (word == ".long") {
        uint32_t value = 0;
        if (!need(1) || !parse_integer(args[0].text, &value)) {
            *error = "'.long' needs one 32-bit value";
            return false;
        }
        Item item = make_op(0, line);
        item.raw_long = true;
        item.immediate = value;
        a.items.push_back(item);
        return true;
    }
    // Must come before the catalogue lookup, which emits a bare code word: push_immediate is in
    // the catalogue but needs its constant after it.
    if (word == "push" || word == "push_immediate") {
        if (!need(1)) {
            return false;
        }
        Item item;
        if (!parse_push_operand(a, args[0], line, &item, error)) {
            return false;
        }
        a.items.push_back(item);
        return true;
    }
    if (word == "pushraw") {
        uint32_t tag = 0;
        uint32_t value = 0;
        if (!need(2) || !parse_integer(args[0].text, &tag) || tag > 0xFFFF || !parse_integer(args[1].text, &value)) {
            *error = "'pushraw' needs a 16-bit code word and a 32-bit value";
            return false;
        }
        Item item = make_push(Operand::Immediate, value, "", line);
        item.code = item.tag = static_cast<uint16_t>(tag);
        a.items.push_back(item);
        return true;
    }
    if (word == "callproc") {
        // The compiled call sequence: the return address goes on the return stack, then the
        // procedure index; the arguments and their count were pushed before.
        if (!need(1)) {
            return false;
        }
        // The serial number gives each expansion its own return label, so callproc can be used
        // many times in one source.
        const std::string back = "$callproc" + std::to_string(a.macro_serial++);
        a.items.push_back(make_push(Operand::Label, 0, back, line));
        a.items.push_back(make_op(0x800C, line));
        a.items.push_back(make_push(Operand::Proc, 0, args[0].text, line));
        a.items.push_back(make_op(0x8005, line));
        // Set after the four items are in the list, so it names the instruction after the call.
        // They take 6 + 2 + 6 + 2 bytes, which puts the return address 16 bytes past the start of
        // the sequence.
        a.labels[back] = a.items.size();
        return true;
    }
    if (word == "leave") {
        // The compiled epilogue: keep the result, drop arguments and locals, restore the
        // caller's frame base and return.
        if (!need(0)) {
            return false;
        }
        // The order matters: the result must leave the data stack before pop_to_base clears the
        // frame, and it returns only after that.
        for (uint16_t code : {0x800C, 0x802A, 0x800D, 0x8029, 0x801C}) {
            a.items.push_back(make_op(code, line));
        }
        return true;
    }
    // Where two opcodes share a name the lower code is produced: critical_start gives 0x8002, and
    // 0x804A has to be written with op.
    const ScriptOpInfo* op = scriptOpByName(word.c_str());
    if (op == nullptr) {
        *error = "unknown instruction '" + word + "'";
        return false;
    }
    // Plain opcodes take their arguments from the stack, so values must be pushed by earlier
    // statements and none may follow the mnemonic.
    if (!need(0)) {
        return false;
    }
    a.items.push_back(make_op(op->code, line));
    return true;
}

// Must agree with what the final loop of scriptAssemble writes for the same item, or every address
// after it would be off.
uint32_t item_size(const Item& item)
{
    return item.push ? 6 : item.raw_long ? 4 : 2;
}

}  // namespace

// The image is replaced only on success; on failure the caller's vector keeps its contents and the
// error names the source line.
bool scriptAssemble(const std::string& source, std::vector<uint8_t>* image, std::string* error)
{
    Assembly a;
    std::istringstream in(source);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::string message;
        if (!parse_line(a, text, line, &message)) {
            *error = "line " + std::to_string(line) + ": " + message;
            return false;
        }
    }
    // The bookends: a dummy entry before and after the program's own procedures.
    const uint32_t count = static_cast<uint32_t>(a.procs.size()) + 2;

    // Identifier block: the bookends' empty name at offset 4, then procedure names, then the
    // names that code refers to. Offsets count the block's size field.
    std::vector<uint8_t> ids;
    std::map<std::string, uint32_t> id_offset;
    ids.push_back(0);
    // Adds a name once, so a $ name equal to a procedure's name shares its offset. With the single
    // zero byte already present, a first name "main" gets offset 5 and the next one 10.
    auto add_id = [&](const std::string& name) {
        if (id_offset.count(name) == 0) {
            id_offset[name] = static_cast<uint32_t>(4 + ids.size());
            ids.insert(ids.end(), name.begin(), name.end());
            ids.push_back(0);
        }
    };
    for (const Proc& proc : a.procs) {
        add_id(proc.name);
    }
    for (const std::string& name : a.identifiers) {
        add_id(name);
    }
    std::vector<uint8_t> strs;
    std::map<std::string, uint32_t> str_offset;
    for (const std::string& s : a.strings) {
        // String offsets start at 0 and, unlike identifier offsets, leave out the size field:
        // after "hi" the next string is at 3.
        str_offset[s] = static_cast<uint32_t>(strs.size());
        strs.insert(strs.end(), s.begin(), s.end());
        strs.push_back(0);
    }
    // The header size includes the procedure count. With one procedure "main" and no strings there
    // are three entries of 24 bytes, so the identifiers start at 46 + 72 = 118 and the code at 118
    // + 4 + 6 + 4 = 132.
    const uint32_t id_start = kScriptHeaderSize + kScriptProcEntrySize * count;
    const uint32_t code_base =
        id_start + 4 + static_cast<uint32_t>(ids.size()) + 4 + static_cast<uint32_t>(strs.size());

    // The extra last slot serves labels, procedures and an entry point that have no item after
    // them; they all land on the closing exit.
    std::vector<uint32_t> address(a.items.size() + 1);
    uint32_t pc = code_base;
    for (size_t i = 0; i < a.items.size(); ++i) {
        address[i] = pc;
        pc += item_size(a.items[i]);
    }
    address[a.items.size()] = pc;
    const uint32_t tail = pc;  // a closing exit, body of the last bookend

    // Turns an item's operand into its 32-bit constant. It needs the address table complete, and
    // only labels and procedures can fail here, because the first pass entered each $ name and
    // string in its table.
    auto resolve = [&](const Item& item, uint32_t* value, std::string* message) {
        switch (item.operand) {
        case Operand::None:
        case Operand::Immediate:
            *value = item.immediate;
            return true;
        case Operand::Label: {
            auto it = a.labels.find(item.ref);
            if (it == a.labels.end()) {
                *message = "unknown label '" + item.ref + "'";
                return false;
            }
            *value = address[it->second];
            return true;
        }
        case Operand::Proc:
            for (size_t i = 0; i < a.procs.size(); ++i) {
                if (a.procs[i].name == item.ref) {
                    *value = static_cast<uint32_t>(i + 1);
                    return true;
                }
            }
            *message = "unknown procedure '" + item.ref + "'";
            return false;
        case Operand::Ident:
            *value = id_offset[item.ref];
            return true;
        case Operand::String:
            *value = str_offset[item.ref];
            return true;
        }
        return false;
    };

    std::vector<uint8_t> out;
    const uint32_t entry = a.has_entry ? address[a.entry_item] : code_base;
    put16(out, kTagInt);
    put32(out, entry);
    put16(out, 0x8004);  // jmp
    // The push and jmp take 8 bytes; the noops fill the gap so that the return stubs start at
    // their fixed offset whatever the program holds.
    while (out.size() < kStubQueuedOwn) {
        put16(out, 0x8000);
    }
    // Four stubs of two words, each led by a pop, then three of one word: 22 bytes from offset 20
    // to 41, so the count that follows sits at 42, where the disassembler reads it.
    for (uint16_t code : {0x801A, 0x8020, 0x801A, 0x8021, 0x801A, 0x8022, 0x801A, 0x8023, 0x8024, 0x8025, 0x8026}) {
        put16(out, code);
    }
    put32(out, count);
    // Six 32-bit fields make up an entry, and their order must match the offsets the disassembler
    // reads. The two zeros are the fields it lists as due and condition.
    auto put_entry = [&](uint32_t name, uint32_t flags, uint32_t body, uint32_t args) {
        put32(out, name);
        put32(out, flags);
        put32(out, 0);
        put32(out, 0);
        put32(out, body);
        put32(out, args);
    };
    put_entry(4, 0, 0, 0);
    for (const Proc& proc : a.procs) {
        // An imported entry's body is never run; it keeps its place so that the bodies ascend.
        put_entry(id_offset[proc.name], proc.flags, address[proc.item], proc.args);
    }
    put_entry(4, 0, tail, 0);
    put32(out, static_cast<uint32_t>(ids.size()));
    out.insert(out.end(), ids.begin(), ids.end());
    put32(out, static_cast<uint32_t>(strs.size()));
    out.insert(out.end(), strs.begin(), strs.end());
    for (const Item& item : a.items) {
        uint32_t value = 0;
        std::string message;
        if (!resolve(item, &value, &message)) {
            *error = "line " + std::to_string(item.line) + ": " + message;
            return false;
        }
        // A raw long has no code word, so it goes out as four bare bytes; other items start with
        // their code word, and a push adds its constant.
        if (item.raw_long) {
            put32(out, value);
        } else {
            put16(out, item.code);
            if (item.push) {
                put32(out, value);
            }
        }
    }
    // Lands exactly at tail, the address already given to the last bookend.
    put16(out, 0x8010);  // exit
    *image = std::move(out);
    return true;
}

// Each size is checked against what is left of the file before the next field is read, and a
// misfit returns a one-line message in place of the listing.
std::string scriptDisassemble(const uint8_t* image, size_t size)
{
    std::string out;
    char line[512];
    if (image == nullptr || size < kScriptHeaderSize + 8) {
        return "; not a compiled script: too short\n";
    }
    const uint32_t count = bytes_be32(image + 42);
    // Dividing the space left avoids multiplying an unchecked count, which could wrap. The 8 bytes
    // held back are the two block size fields, so the next subtraction cannot go below zero.
    if (count > (size - kScriptHeaderSize - 8) / kScriptProcEntrySize) {
        return "; not a compiled script: procedure count does not fit\n";
    }
    const uint32_t id_start = kScriptHeaderSize + kScriptProcEntrySize * count;
    const uint32_t id_size = bytes_be32(image + id_start);
    // Leaves room for the string block's size field, which is read right after this check.
    if (id_size > size - id_start - 8) {
        return "; not a compiled script: identifier block does not fit\n";
    }
    const uint32_t str_start = id_start + 4 + id_size;
    const uint32_t str_size = bytes_be32(image + str_start);
    if (str_size > size - str_start - 4) {
        return "; not a compiled script: string block does not fit\n";
    }
    const uint32_t code_base = str_start + 4 + str_size;
    // Reads text at an offset counted from just after the block's size field. The length is capped
    // by block_size, so text without a closing zero still ends.
    auto text_at = [&](uint32_t block, uint32_t block_size, uint32_t offset) -> std::string {
        if (offset >= block_size) {
            return "?";
        }
        const char* s = reinterpret_cast<const char*>(image + block + 4 + offset);
        return std::string(s, strnlen(s, block_size - offset));
    };
    std::snprintf(line, sizeof line, "; %u procedures, identifiers %u bytes, strings %u bytes, code at 0x%x\n", count,
                  id_size, str_size, code_base);
    out += line;
    std::map<uint32_t, std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = image + kScriptHeaderSize + kScriptProcEntrySize * i;
        const uint32_t name_offset = bytes_be32(e);
        // Stored name offsets count the size field, so 4 is taken off first; a smaller value
        // cannot point at a name and is shown as a question mark.
        const std::string name = name_offset >= 4 ? text_at(id_start, id_size + 4, name_offset - 4) : "?";
        const uint32_t flags = bytes_be32(e + 4);
        std::snprintf(line, sizeof line, "; proc %u '%s' flags 0x%x due %u condition 0x%x body 0x%x args %u\n", i,
                      name.c_str(), flags, bytes_be32(e + 8), bytes_be32(e + 12), bytes_be32(e + 16),
                      bytes_be32(e + 20));
        out += line;
        // Names that will head their bodies in the listing. The bookends drop out by their empty
        // name, and imported entries are left out because no body of theirs starts at that
        // address.
        if (!name.empty() && !(flags & kProcImported)) {
            names[bytes_be32(e + 16)] = name;
        }
    }
    // Walks the range one instruction at a time, stepping 6 bytes for a push and 2 otherwise. A
    // procedure name is printed only when the walk stops exactly on its body address.
    auto list_code = [&](uint32_t from, uint32_t to) {
        uint32_t pc = from;
        while (pc + 2 <= to) {
            auto it = names.find(pc);
            if (it != names.end()) {
                out += it->second + ":\n";
            }
            const uint16_t word = bytes_be16(image + pc);
            const ScriptOpInfo* op = scriptOpInfo(word);
            // The lookup uses the low ten bits, so push words with different tags all arrive here.
            // If the constant would run past the end, the word is listed raw instead.
            if (op != nullptr && op->inline_const && pc + 6 <= to) {
                const uint32_t value = bytes_be32(image + pc + 2);
                if (word == kTagInt) {
                    std::snprintf(line, sizeof line, "  %06x  push %d\n", pc, static_cast<int32_t>(value));
                } else if (word == kTagFloat) {
                    float f;
                    std::memcpy(&f, &value, 4);
                    std::snprintf(line, sizeof line, "  %06x  push %.9g\n", pc, static_cast<double>(f));
                } else if (word == kTagString && value < str_size) {
                    std::snprintf(line, sizeof line, "  %06x  push \"%s\"\n", pc,
                                  text_at(str_start, str_size, value).c_str());
                } else {
                    std::snprintf(line, sizeof line, "  %06x  pushraw 0x%04x 0x%08x\n", pc, word, value);
                }
                pc += 6;
            } else if (op != nullptr && !op->inline_const && word == op->code && scriptOpByName(op->name) == op) {
                std::snprintf(line, sizeof line, "  %06x  %s\n", pc, op->name);
                pc += 2;
            } else if (op != nullptr && !op->inline_const && word == op->code) {
                // A name shared with a lower opcode would assemble to that one: give the word.
                std::snprintf(line, sizeof line, "  %06x  op 0x%04x  ; %s\n", pc, word, op->name);
                pc += 2;
            } else {
                std::snprintf(line, sizeof line, "  %06x  .word 0x%04x\n", pc, word);
                pc += 2;
            }
            out += line;
        }
        // The loop stops when fewer than two bytes remain, so this reports a single odd byte.
        if (pc < to) {
            std::snprintf(line, sizeof line, "  %06x  ; %u trailing byte(s)\n", pc, to - pc);
            out += line;
        }
    };
    out += "; entry code and return stubs\n";
    // Stops four bytes short of the header's end, because the procedure count stored there would
    // otherwise be listed as code.
    list_code(0, kScriptHeaderSize - 4);
    out += "; code\n";
    list_code(code_base, static_cast<uint32_t>(size));
    return out;
}
