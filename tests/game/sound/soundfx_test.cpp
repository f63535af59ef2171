// The effect catalogue: effect names, the "sounds.dat" reader (separators, pairs, bad lines),
// detail and alternates, playing into slots and the playing-effects count under its limit.
#include "game/sound/soundfx.h"

#include "game/scene/fire.h"
#include "game/ship/ship.h"
#include "game/ship/ship_module.h"
#include "game/sound/movie.h"
#include "game/sound/music.h"
#include "game/sound/sound.h"
#include "tests/game/sound/sfx_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace sfxtest;

// The tests read results by number: 1 is no failure, 2 a missing catalogue, 3 an index past the
// last variant, 4 an effect without variants, and 6 no catalogue loaded or an effect whose file
// cannot be played.
class SfxCatalogue : public SfxFixture {};

TEST_F(SfxCatalogue, NamesGiveTheirIdsExactly)
{
    // A name has to match in full, case and trailing space included. NO_ALTERNATE is a name of its
    // own and gives -1; a name that is not known, the empty one too, gives 56 and not an error.
    const struct {
        const char* name;
        int id;
    } cases[] = {
        {"BRIDGE_ENGINE_RUMBLE", 0},       {"INTERFACE_SLIDER", 29}, {"WEAPONS_CLOAK", 72},    {"WEAPONS_DECLOAK", 73},
        {"EXPLOSION_GENERAL_SEVERE", 114}, {"EXPLOSION_GINSU", 117}, {"NO_ALTERNATE", -1},     {"no_alternate", 56},
        {"explosion_ginsu", 56},           {"EXPLOSION_GINZU", 56},  {"EXPLOSION_GINSU ", 56}, {"", 56},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sfxIdFromName(c.name), c.id) << '"' << c.name << '"';
    }
}

TEST_F(SfxCatalogue, CatalogueLinesAndTheirVariants)
{
    // The shifted line, field by field: with the empty one gone, DETAIL_HIGH lands in the third
    // count, NO_ALTERNATE in the detail, which reads as 0, and NOMEMSTREAM in the alternate, an
    // unknown name and so 56. The numbers move along too, x falls in the last of them, and the
    // first pair is 50 with y, a file named 50 at volume 0. The 60 left over has no partner and
    // ends the list, hence one variant.
    const struct {
        const char* what;
        std::string text;
        int id;
        int variants;
        const char* firstFile;
        float firstVolume;
        int alternate;
        int detail;
    } cases[] = {
        {"one pair", line("EXPLOSION_GINSU", "DETAIL_MED", "EXPLOSION_GENERAL_SMALL", "boom:80"), 117, 1, "boom", 0.8f,
         116, 1},
        {"a lone file ends the list", line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "a:100:b"), 72, 1, "a", 1.0f,
         -1, 0},
        {"an empty field shifts the rest left",
         "WEAPONS_DECLOAK:1:2::DETAIL_HIGH:NO_ALTERNATE:NOMEMSTREAM:10:500:7:0.5:2:x:50:y:60\n", 73, 1, "50", 0.0f, 56,
         0},
        {"no pair", line("INTERFACE_SLIDER", "DETAIL_LOW", "NO_ALTERNATE", ""), 29, 0, nullptr, 0.0f, 56, 0},
        {"too few fields", "INTERFACE_SLIDER:1:2:3:DETAIL_LOW:NO_ALTERNATE:NOMEMSTREAM:10:500:7:0.5\n", 29, 0, nullptr,
         0.0f, 56, 0},
        {"a comment", "#" + line("INTERFACE_SLIDER", "DETAIL_LOW", "NO_ALTERNATE", "c:10"), 29, 0, nullptr, 0.0f, 56,
         0},
        {"an unknown name adds to 56", line("NO_SUCH_EFFECT", "DETAIL_LOW", "NO_ALTERNATE", "u:10"), 56, 1, "u", 0.1f,
         -1, 0},
        {"an unknown detail reads low", line("INTERFACE_SLIDER", "detail_high", "NO_ALTERNATE", "c:10"), 29, 1, "c",
         0.1f, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.text);
        ASSERT_EQ(sfxVariantCount(c.id), c.variants);
        const char* file = nullptr;
        float volume = 0.0f;
        // The detail and the alternate start at values that no case expects, so a result that is
        // not written shows up.
        int detail = -1;
        int alternate = 0;
        const int rc = sfxVariantInfo(c.id, 0, &file, nullptr, nullptr, nullptr, &volume, &detail, nullptr, nullptr);
        sfxVariantFlags(c.id, 0, &alternate, nullptr);
        if (c.firstFile == nullptr) {
            EXPECT_EQ(rc, 4);
            EXPECT_EQ(file, nullptr);
        } else {
            EXPECT_EQ(rc, 1);
            EXPECT_STREQ(file, c.firstFile);
        }
        EXPECT_FLOAT_EQ(volume, c.firstVolume);
        EXPECT_EQ(alternate, c.alternate);
        EXPECT_EQ(detail, c.detail);
        sfxUnload();
    }
}

TEST_F(SfxCatalogue, LinesAddVariantsAndTheLastSetsTheDistancesAtMost26Pairs)
{
    // The first line offers v0 to v26 and loses v26. The limit of 26 pairs is for one line, not
    // for one effect: the second line still adds its own pair, giving 27.
    std::string pairs;
    for (int i = 0; i < 27; ++i) {
        pairs += (i == 0 ? "" : ":") + std::string("v") + std::to_string(i) + ":" + std::to_string(i);
    }
    load(line("EXPLOSION_GINSU", "DETAIL_LOW", "NO_ALTERNATE", pairs) +
         "EXPLOSION_GINSU:::1:1:1:DETAIL_LOW:NO_ALTERNATE:NOMEMSTREAM:20:900:3:1:1:last:5\r\n");
    EXPECT_EQ(sfxVariantCount(117), 27);
    const char* file = nullptr;
    int value = 0;
    float real1 = 0.0f;
    float minD = 0.0f;
    float maxD = 0.0f;
    // Distances belong to the effect and the last line sets them, so v25 reports 20 and 900 from
    // the second line. The value and the other numbers stay with the variant: 7 here, 3 for the
    // one named last.
    EXPECT_EQ(sfxVariantInfo(117, 25, &file, &value, &real1, nullptr, nullptr, nullptr, &minD, &maxD), 1);
    EXPECT_STREQ(file, "v25");
    EXPECT_EQ(value, 7);
    EXPECT_FLOAT_EQ(real1, 0.5f);
    EXPECT_FLOAT_EQ(minD, 20.0f);
    EXPECT_FLOAT_EQ(maxD, 900.0f);
    EXPECT_EQ(sfxVariantInfo(117, 26, &file, &value, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_STREQ(file, "last");
    EXPECT_EQ(value, 3);
    // Past the end: the defaults.
    EXPECT_EQ(sfxVariantInfo(117, 27, &file, &value, &real1, nullptr, nullptr, nullptr, &minD, &maxD), 3);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(value, 1);
    EXPECT_FLOAT_EQ(minD, 1000.0f);
    EXPECT_FLOAT_EQ(maxD, 30000.0f);
}

TEST_F(SfxCatalogue, AMissingCatalogueSaysSoAndNothingPlays)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(sfxLoadDefinitions(), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to open sounds.dat.\n");
    Sound* slot = nullptr;
    EXPECT_EQ(sfxPlay(&slot, 0, SOUND_TYPE_MEMORY, 0, 0, 0, 0, 1), 6);
    EXPECT_EQ(sfxUnload(), 6);
    EXPECT_EQ(sfxVariantInfo(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 6);
}

TEST_F(SfxCatalogue, QualityAndAlternates)
{
    load(line("EXPLOSION_GENERAL_SEVERE", "DETAIL_HIGH", "EXPLOSION_GENERAL_MEDIUM", "severe:100") +
         line("EXPLOSION_GENERAL_MEDIUM", "DETAIL_MED", "EXPLOSION_GENERAL_SMALL", "medium:100") +
         line("EXPLOSION_GENERAL_SMALL", "DETAIL_LOW", "NO_ALTERNATE", "small:100") +
         line("WEAPONS_GDDS", "DETAIL_HIGH", "WEAPONS_GHRC", "g:100") +
         line("WEAPONS_GHRC", "DETAIL_HIGH", "WEAPONS_GDDS", "h:100") +
         line("WEAPONS_QCB", "DETAIL_HIGH", "NO_ALTERNATE", "q:100"));
    g_disk["severe.efx"] = std::vector<uint8_t>(400, 200);
    sfxSetSetting(kSfxQuality, 0);
    // At quality 0 the chain is followed to its end: 114 needs high and points to 115, which needs
    // medium and points to 116, which is low. Quality 1 stops at 115 and quality 2 at 114 itself.
    EXPECT_EQ(sfxResolveDetail(114), 116);
    EXPECT_EQ(sfxResolveDetail(91), -1);  // a loop of alternates
    EXPECT_EQ(sfxResolveDetail(95), -1);
    EXPECT_EQ(sfxResolveDetail(116), 116);
    // sfxPlay and sfxLoadId play nothing above quality; they do not substitute.
    Sound* slot = nullptr;
    // The result is 1, as for a sound that plays, so a caller has to look at the slot to see that
    // nothing was loaded.
    EXPECT_EQ(sfxPlay(&slot, 114, SOUND_TYPE_MEMORY, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(sfxLoadId(&slot, 114, SOUND_TYPE_MEMORY, 0, 0), 1);
    EXPECT_EQ(slot, nullptr);
    sfxSetSetting(kSfxQuality, 1);
    EXPECT_EQ(sfxResolveDetail(114), 115);
    sfxSetSetting(kSfxQuality, 2);
    EXPECT_EQ(sfxResolveDetail(114), 114);
    EXPECT_EQ(sfxPlay(&slot, 114, SOUND_TYPE_MEMORY, 0, 0, 0, 0, 1), 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(sfxPlayingCount(), 1);
    // Replaying the held sound after the quality dropped frees it instead.
    sfxSetSetting(kSfxQuality, 0);
    // The last argument 0 asks to replay the sound already in the slot instead of loading anew.
    // The detail is checked on that path too.
    EXPECT_EQ(sfxPlay(&slot, 114, SOUND_TYPE_MEMORY, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(sfxPlayingCount(), 0);
}

TEST_F(SfxCatalogue, PlayedSoundsCarryTheCatalogueValuesAndAMissingFileClearsTheSlot)
{
    load(line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "cloak:40") +
         line("WEAPONS_DECLOAK", "DETAIL_LOW", "NO_ALTERNATE", "missing:40"));
    g_disk["cloak.efx"] = std::vector<uint8_t>(400, 200);
    Sound* slot = nullptr;
    ASSERT_EQ(sfxPlay(&slot, kSfxCloak, SOUND_TYPE_MEMORY, 0, 0, 5, 0, 1), 1);
    ASSERT_NE(slot, nullptr);
    // The catalogue's 7 and the 5 passed to sfxPlay add up to 12. The others come from the line
    // alone: 40 percent is 0.4, and the range of 500 is kept squared as 250000.
    EXPECT_EQ(slot->effectValue, 12);
    EXPECT_FLOAT_EQ(slot->effectVolumeScale, 0.4f);
    EXPECT_FLOAT_EQ(slot->effectReal2, 2.0f);
    EXPECT_FLOAT_EQ(slot->maxDistanceSquared, 250000.0f);
    EXPECT_NE(soundIsPlaying(slot), 0);

    Sound* other = nullptr;
    ASSERT_EQ(sfxPlay(&other, kSfxCloak, SOUND_TYPE_MEMORY, 0, 0, 0, 0, 1), 1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(sfxPlayingCount(), 2);
    // The held sound is freed first, then the missing file leaves the slot empty.
    EXPECT_EQ(sfxPlay(&other, kSfxDecloak, SOUND_TYPE_MEMORY, 0, 0, 0, 0, 1), 6);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(sfxPlayingCount(), 1);

    // Freeing the sound clears its slot and uncounts it.
    soundDelete(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(sfxPlayingCount(), 0);
}

TEST_F(SfxCatalogue, IdsOutsideTheCatalogueAreRefusedLikeNone)
{
    load(line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "cloak:40"));
    g_disk["cloak.efx"] = std::vector<uint8_t>(400, 200);
    for (const int id : {-1, -7, 118, 5000}) {
        SCOPED_TRACE(id);
        Sound* slot = nullptr;
        EXPECT_EQ(sfxPlay(&slot, id, SOUND_TYPE_MEMORY, 0, 0, 0, 0, 1), 1);
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(sfxLoadId(&slot, id, SOUND_TYPE_MEMORY, 0, 0), 1);
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(sfxVariantCount(id), 0);
        // An id outside the catalogue leaves the outputs as they were, unlike an index past the
        // last variant, which writes the defaults.
        int value = -3;
        EXPECT_EQ(sfxVariantInfo(id, 0, nullptr, &value, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(value, -3);
        EXPECT_EQ(sfxResolveDetail(id), -1);
        // With a held sound the id replays it.
        ASSERT_EQ(sfxLoadId(&slot, kSfxCloak, SOUND_TYPE_MEMORY, 0, 0), 1);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(soundIsPlaying(slot), 0);
        EXPECT_EQ(sfxPlay(&slot, id, SOUND_TYPE_MEMORY, 0, 0, 0, 0, 0), 1);
        EXPECT_NE(soundIsPlaying(slot), 0);
        soundDelete(slot);
    }
}

TEST_F(SfxCatalogue, TheLimitCountsStartedEffects)
{
    load(line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "cloak:40"));
    g_disk["cloak.efx"] = std::vector<uint8_t>(64, 200);
    // One more slot than the default limit of 16. The seventeenth sfxPlay still returns 1 and
    // loads its sound but does not start it, so the result alone does not tell a caller that the
    // effect is silent.
    Sound* slots[17] = {};
    for (Sound*& s : slots) {
        ASSERT_EQ(sfxPlay(&s, kSfxCloak, SOUND_TYPE_MEMORY, 0, 0, 0, 0, 1), 1);
        ASSERT_NE(s, nullptr);
    }
    EXPECT_EQ(sfxPlayingCount(), 16);
    EXPECT_EQ(soundIsPlaying(slots[16]), 0);  // loaded, not started
    EXPECT_EQ(sfxStartLimited(slots[16], 0, 100), SOUND_ERROR);

    // Pausing uncounts, resuming counts again; a stop uncounts.
    EXPECT_EQ(sfxPause(slots[0], 1), 0);
    EXPECT_EQ(sfxPlayingCount(), 15);
    // The pause of slot 0 left one place, which the seventeenth takes. It has to stop again before
    // slot 0 can resume within the limit.
    EXPECT_EQ(sfxStartLimited(slots[16], 0, 100), 0);
    EXPECT_EQ(sfxPlayingCount(), 16);
    EXPECT_EQ(sfxStop(slots[16], 0), 0);
    EXPECT_EQ(sfxPlayingCount(), 15);
    EXPECT_EQ(sfxPause(slots[0], 0), 0);
    EXPECT_EQ(sfxPlayingCount(), 16);

    sfxPauseAllEffects(1);
    EXPECT_EQ(sfxPlayingCount(), 0);
    // Resuming brings back the 16 that were paused; the stopped seventeenth stays silent.
    sfxPauseAllEffects(0);
    EXPECT_EQ(sfxPlayingCount(), 16);
    // A paused effect freed is not uncounted twice.
    EXPECT_EQ(sfxPause(slots[1], 1), 0);
    soundDelete(slots[1]);
    EXPECT_EQ(slots[1], nullptr);
    EXPECT_EQ(sfxPlayingCount(), 15);
    EXPECT_EQ(sfxPlay(&slots[1], kSfxCloak, SOUND_TYPE_MEMORY, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(sfxPlayingCount(), 16);

    // Effects that play to their end uncount themselves.
    mix(400);
    EXPECT_EQ(sfxPlayingCount(), 0);
    // Slot 16 still holds its loaded sound after the stop, so id -1 is enough to start it again
    // and the count goes to 1.
    EXPECT_EQ(sfxPlay(&slots[16], -1, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(sfxPlayingCount(), 1);
    sfxStopAllEffects();
    EXPECT_EQ(sfxPlayingCount(), 0);
    for (Sound*& s : slots) {
        soundDelete(s);
        EXPECT_EQ(s, nullptr);
    }
}

TEST_F(SfxCatalogue, MemoryStreamsOverlayTheirLeadInAndRefuseOneLongerThanTheFile)
{
    // The decoder is global; the empty one set at the end takes the fake away again from later
    // tests.
    acmSetDecoder(AcmDecoder{fakeOpen, fakeRead, fakeClose});
    load("WEAPONS_CLOAK:1:1:1:DETAIL_LOW:NO_ALTERNATE:MEMSTREAM:10:500:7:0.5:2:cloak:100\n");
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // The length 4 is given because the text has zero bytes, at which a plain string would end.
    const std::string samples = std::string("\x32\x00\x00\x00", 4) + std::string(100, 'd');
    // A file may open with ZUVI, a four-byte length and that many lead-in bytes before the encoded
    // sound. The length is checked against the file: 200 exceeds the 115 bytes there are.
    // 0xFFFFFFF8 plus the 8 header bytes wraps to 0 in 32 bits, so a sum of that width would seem
    // to fit.
    const struct {
        const char* what;
        std::string file;
        bool plays;
    } cases[] = {
        {"no lead-in", samples, true},
        {"a lead-in", "ZUVI" + be32(3) + "PPP" + samples, true},
        {"a lead-in filling the file", "ZUVI" + be32(3) + "PPP", false},  // nothing left to decode
        {"a lead-in longer than the file", "ZUVI" + be32(200) + "PPP" + samples, false},
        {"a length near 4 GB", "ZUVI" + be32(0xFFFFFFF8u) + samples, false},
        {"a header cut short", "ZUVI\x00\x00", false},
    };
    std::string path = mainResolvePath("cloak.efx");
    std::replace(path.begin(), path.end(), '\\', '/');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testtmp::writeFile(dir / path, c.file);
        Sound* slot = nullptr;
        EXPECT_EQ(sfxPlay(&slot, kSfxCloak, SOUND_TYPE_MEMORY, SOUND_MODE_16BIT, 0, 0, 0, 1), c.plays ? 1 : 6);
        EXPECT_EQ(slot != nullptr, c.plays);
        if (slot == nullptr) {
            continue;
        }
        // The stream's own callbacks: the lead-in overlays the first bytes, again after a rewind.
        const SoundHandle h = slot->io.open("cloak.efx", 0);
        ASSERT_NE(h, -1);
        EXPECT_EQ(slot->io.length(h), 100);
        // The lead-in replaces bytes at the start of the decoded data and does not push them back:
        // three P and then d from the fourth byte on, with the length still 100. The second pass
        // shows that this holds after a seek to 0.
        for (int pass = 0; pass < 2; ++pass) {
            char got[6] = {};
            EXPECT_EQ(slot->io.read(h, got, 6), 6);
            EXPECT_EQ(std::string(got, 6), c.file[0] == 'Z' ? "PPPddd" : "dddddd");
            EXPECT_EQ(slot->io.tell(h), 6);
            EXPECT_EQ(slot->io.seek(h, 0, 0), 0);
        }
        EXPECT_EQ(slot->io.seek(h, 40, 0), 40);
        // Origin 2 counts from the end: 100 - 10 = 90.
        EXPECT_EQ(slot->io.seek(h, -10, 2), 90);
        slot->io.close(h);
        soundDelete(slot);
    }
    acmSetDecoder(AcmDecoder{});
}

TEST_F(SfxCatalogue, SettingsDefaultsAndUnknownNumbers)
{
    const int defaults[13] = {1, 1, 1, 1, 1, 1, 1, 1, 16, 0, 0, 0, 0};
    // These three are put at the values the table expects. The others are read as they stand,
    // since settings outlive a test, so a test that changes one of them has to put it back.
    sfxSetSetting(kSfxQuality, 1);
    sfxSetSetting(kSfxEffectLimit, 16);
    sfxSetSetting(kSfxEffectVolume, 0);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(sfxGetSetting(i), defaults[i]) << i;
    }
    EXPECT_EQ(sfxGetSetting(13), -1);
    EXPECT_EQ(sfxGetSetting(-1), -1);
    sfxSetSetting(13, 5);
    EXPECT_EQ(sfxGetSetting(13), -1);
    sfxSetSetting(kSfxEffectLimit, 40);
    EXPECT_EQ(sfxGetSetting(kSfxEffectLimit), 40);
}

}  // namespace

namespace {

class SoundSettings : public SfxCatalogue {};

TEST_F(SoundSettings, SoundOffUnloadsTheCatalogueAndOnLoadsItOnce)
{
    load(line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "cloak:40"));
    sfxSetSetting(kSfxEffectsOn, 1);  // already on: nothing happens
    EXPECT_EQ(soundIsOpen(), 1);
    EXPECT_EQ(sfxVariantCount(kSfxCloak), 1);

    sfxSetSetting(kSfxEffectsOn, 0);
    EXPECT_EQ(sfxGetSetting(kSfxEffectsOn), 0);
    EXPECT_EQ(soundIsOpen(), 0);
    Sound* slot = nullptr;
    EXPECT_EQ(sfxPlay(&slot, kSfxCloak, SOUND_TYPE_MEMORY, 0, 0, 0, 0, 1), 6);
    // A new quality while sound is off only waits for the next switch-on.
    sfxSetSetting(kSfxQuality, 2);
    EXPECT_EQ(sfxGetSetting(kSfxQuality), 2);

    // The file changes while the sound is off, from one variant to two. Finding 2 after switching
    // on proves a fresh read, and still 2 after the file has three proves that the next switch-on
    // did not read it.
    writeCatalogue(line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "cloak:40:cloak2:40"));
    sfxSetSetting(kSfxEffectsOn, 1);
    EXPECT_EQ(soundIsOpen(), 1);
    EXPECT_EQ(sfxVariantCount(kSfxCloak), 2);
    // Switching on again does not read the catalogue again.
    writeCatalogue(line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "cloak:40:c2:40:c3:40"));
    sfxSetSetting(kSfxEffectsOn, 1);
    EXPECT_EQ(sfxVariantCount(kSfxCloak), 2);
}

TEST_F(SoundSettings, VolumesGoWhereTheyAreHeard)
{
    load(line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "cloak:40"));
    g_disk["cloak.efx"] = std::vector<uint8_t>(4000, 200);
    Sound* slot = nullptr;
    ASSERT_EQ(sfxPlay(&slot, kSfxCloak, SOUND_TYPE_MEMORY, SOUND_MODE_VOLUME, 0, 0, 0, 1), 1);
    // A new effect volume reaches sounds that are already playing, not just the next ones.
    sfxSetSetting(kSfxEffectVolume, 1234);
    EXPECT_EQ(slot->volume, 1234);
    sfxSetSetting(kSfxMovieVolume, 2000);
    sfxSetSetting(kSfxMusicVolume, 3000);
    EXPECT_EQ(movieGetVolume(), 2000);
    EXPECT_EQ(musicGetVolume(), 3000);
    sfxSetSetting(kSfxVoiceVolume, 4000);
    EXPECT_EQ(sfxGetSetting(kSfxVoiceVolume), 4000);
    soundDelete(slot);
    // The settings outlive the test: back to their defaults for the others.
    for (const int setting : {kSfxMovieVolume, kSfxMusicVolume, kSfxVoiceVolume}) {
        sfxSetSetting(setting, 0);
    }
    // The loop sent 0 on to the music as well, so its own volume is raised again.
    musicSetVolume(32767);
}

TEST_F(SoundSettings, ANewQualityRebuildsTheExplosionsPreloadedSets)
{
    // Explosion 114 is preloaded as 1, 2 or 3 instances by quality.
    load(line("EXPLOSION_GENERAL_SEVERE", "DETAIL_LOW", "NO_ALTERNATE", "boom:100"));
    g_disk["boom.efx"] = std::vector<uint8_t>(4000, 200);
    // Measures a pool by playing until no instance is left, then stops them all so the next count
    // starts with the pool free. The text only serves as an address to play on, and the last 0
    // asks for plain play, which needs no listener.
    auto instances = [] {
        int n = 0;
        while (sfxPlayOnObject("here", 4, 114, 0) != nullptr) {
            ++n;
        }
        sfxStopAllEffects();
        return n;
    };
    fireLoadSounds();
    EXPECT_EQ(instances(), 2);
    sfxSetSetting(kSfxQuality, 2);
    // 3 and not 5: the old set went before the new one was loaded.
    EXPECT_EQ(instances(), 3);
    sfxSetSetting(kSfxQuality, 0);
    EXPECT_EQ(instances(), 1);
    // Released once: nothing was left preloaded twice over.
    fireReleaseSounds();
    EXPECT_EQ(instances(), 0);
}

TEST_F(SoundSettings, ShipsLoseAndRegainTheirSetsWithSoundAndQuality)
{
    // The cloak effect is one of every ship's fixed effects: 1, 2 or 3 instances by quality.
    load(line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "cloak:40"));
    g_disk["cloak.efx"] = std::vector<uint8_t>(4000, 200);
    auto instances = [] {
        int n = 0;
        while (sfxPlayOnObject("here", 4, kSfxCloak, 0) != nullptr) {
            ++n;
        }
        sfxStopAllEffects();
        return n;
    };
    Ship* ship = shipNew();
    shipSetName(ship, "Heron");
    shipLoadSounds(ship);
    EXPECT_EQ(instances(), 2);
    sfxSetSetting(kSfxQuality, 2);
    EXPECT_EQ(instances(), 3) << "the ship's set follows the quality";
    // The test calls shipLoadSounds once. From then on the settings find the ship themselves,
    // dropping its set and clearing soundsLoaded when sound goes off and loading it again when
    // sound returns.
    sfxSetSetting(kSfxEffectsOn, 0);
    EXPECT_EQ(ship->soundsLoaded, 0);
    // Switched on, the sound layer reads the game's own files again: the set is preloaded anew.
    sfxSetSetting(kSfxEffectsOn, 1);
    EXPECT_EQ(ship->soundsLoaded, 1);
    shipFree(ship);
    shipReleaseFreed();
}

}  // namespace
