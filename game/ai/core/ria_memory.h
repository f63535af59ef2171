// Learning memory: the weights learning plans learn, kept in nodes (one per plan name and feature
// counts), grouped into files (one per pairing of ships), grouped into directories. A file is read
// from disk when its record is made and written back at AI shut-down when altered or marked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ByteReader;
class RMemoryFile;
class RMemoryNode;

class RMemoryDirectory {
public:
    static constexpr size_t kNameMax = 31;

    // Null when the name does not fit its field or no memory is left.
    static RMemoryDirectory* GetOrCreate(const char* name);
    static RMemoryDirectory* Find(const char* name);
    static RMemoryDirectory* First();
    static void FreeAll();

    ~RMemoryDirectory();
    RMemoryDirectory(const RMemoryDirectory&) = delete;
    RMemoryDirectory& operator=(const RMemoryDirectory&) = delete;

    // A new file record is read from disk at once; when that fails it stays, empty.
    RMemoryFile* GetOrCreateFile(const char* name);
    RMemoryFile* FindFile(const char* name) const;
    void SaveFile(const char* name) const;

    const char* Name() const { return name_; }
    RMemoryFile* FirstFile() const { return firstFile_; }
    RMemoryDirectory* Next() const { return next_; }

private:
    friend class RMemoryFile;
    RMemoryDirectory() = default;

    char name_[kNameMax + 1] = {};
    RMemoryDirectory* next_ = nullptr;
    RMemoryDirectory* prev_ = nullptr;
    RMemoryFile* firstFile_ = nullptr;
};

class RMemoryFile {
public:
    static constexpr size_t kNameMax = 31;
    static constexpr uint32_t kAltered = 1;
    static constexpr uint32_t kMarkedForSaving = 2;
    static constexpr uint16_t kVersion = 101;

    static RMemoryFile* First();
    // Writes every file that was altered or marked for saving.
    static void SaveAll();

    ~RMemoryFile();
    RMemoryFile(const RMemoryFile&) = delete;
    RMemoryFile& operator=(const RMemoryFile&) = delete;

    RMemoryNode* GetOrCreateNode(const char* name, int32_t nReward, int32_t nHarm);
    RMemoryNode* FindNode(const char* name, int32_t nReward, int32_t nHarm) const;

    // Reads the file's nodes from its ".mem" file (or another of the folder whose header names
    // this file); false when nothing usable was found or the data is broken. Nodes read before a
    // fault stay.
    bool Read();
    // The same over bytes already in memory.
    bool Read(const uint8_t* data, size_t size);
    // Replaces the file on disk as a whole: a failed write leaves the old file as it was.
    bool Write();

    double AverageRewardError() const;
    double AverageHarmError() const;

    const char* Name() const { return name_; }
    RMemoryDirectory* Directory() const { return directory_; }
    RMemoryNode* FirstNode() const { return firstNode_; }
    RMemoryFile* Next() const { return next_; }
    RMemoryFile* NextInDirectory() const { return dirNext_; }
    uint32_t Flags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }

private:
    friend class RMemoryDirectory;
    friend class RMemoryNode;
    RMemoryFile() = default;
    RMemoryNode* NewNode();

    char name_[kNameMax + 1] = {};
    RMemoryFile* next_ = nullptr;
    RMemoryFile* prev_ = nullptr;
    RMemoryDirectory* directory_ = nullptr;
    RMemoryFile* dirNext_ = nullptr;
    RMemoryFile* dirPrev_ = nullptr;
    RMemoryNode* firstNode_ = nullptr;
    uint32_t flags_ = 0;
};

class RMemoryNode {
public:
    static constexpr size_t kNameMax = 63;

    static RMemoryNode* First();

    ~RMemoryNode();
    RMemoryNode(const RMemoryNode&) = delete;
    RMemoryNode& operator=(const RMemoryNode&) = delete;

    // True when the node serves a learning plan of that name and feature counts whose agent uses
    // agentFile; otherwise one debug line per disagreeing item.
    bool Matches(const char* planName, int32_t nReward, int32_t nHarm, const RMemoryFile* agentFile) const;
    // Deletes another node of the same name in the file: the first after this one, else before.
    void DropDuplicate();
    void AddError(double rewardError, double harmError);
    double AverageRewardError() const;
    double AverageHarmError() const;

    const char* Name() const { return name_; }
    RMemoryFile* File() const { return file_; }
    RMemoryNode* Next() const { return next_; }
    RMemoryNode* NextInFile() const { return fileNext_; }
    int32_t RewardCount() const { return nReward_; }
    int32_t HarmCount() const { return nHarm_; }
    double* RewardWeights() const { return reward_; }
    double* HarmWeights() const { return harm_; }
    int32_t Updates() const { return updates_; }

private:
    friend class RMemoryFile;
    RMemoryNode() = default;
    bool Read(ByteReader& in);
    void Write(std::vector<uint8_t>& out) const;

    char name_[kNameMax + 1] = {};
    RMemoryNode* next_ = nullptr;
    RMemoryNode* prev_ = nullptr;
    RMemoryFile* file_ = nullptr;
    RMemoryNode* fileNext_ = nullptr;
    RMemoryNode* filePrev_ = nullptr;
    double rewardErrorSum_ = 0.0;
    double harmErrorSum_ = 0.0;
    int32_t updates_ = 0;
    int32_t nReward_ = 0;
    int32_t nHarm_ = 0;
    double* reward_ = nullptr;
    double* harm_ = nullptr;
};
