/*
 * Makes the civilian from the shared soldier figure: a controller with panic clips added, a
 * parameter file that names those animations as reactions, and a batch that sets five civilians
 * before a giant ant. Much of the controller's work is lining up animation and sequence numbers,
 * so that one integer picks the way a civilian runs. The animation names PeopleController adds are
 * the ones PeopleParameters lists, so a rename has to be made in both.
 */
#include "tools/sampledata/PeopleData.h"

#include "animation_physics/animation/CasFormat.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/SoldierData.h"
#include "tools/sampledata/TalkData.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// The two arrays are parallel: the variable at index i drives the run animation at index i.
constexpr const char16_t* kRunTracks[4] = {u"v_run_f_track", u"v_run_b_track", u"v_run_l_track", u"v_run_r_track"};
constexpr const char16_t* kRunSuffixes[4] = {u"base_run_f", u"base_run_b", u"base_run_l", u"base_run_r"};

TpoNode Reaction(const char16_t* clip, bool moving, bool faces) {
    return TpoNode::Array({TpoNode::String(clip), TpoNode::Int(moving ? 1 : 0), TpoNode::Int(faces ? 1 : 0)});
}

}  // namespace

std::vector<uint8_t> PeopleController() {
    datakit::CasSpec spec = FigureControllerSpec(u"base");
    const uint32_t panicRun = AddFigureClip(spec, FigureClip::kPanicRun);
    const uint32_t cower = AddFigureClip(spec, FigureClip::kCower);
    const uint32_t startle = AddFigureClip(spec, FigureClip::kStartle);
    // The base controller has to contain a sequence named "run", as the index found here is used
    // below to read that sequence's clip.
    size_t runSequence = 0;
    while (runSequence < spec.sequences.size() && spec.sequences[runSequence].name != u"run") ++runSequence;
    datakit::CasLayerSpec& main = spec.layers[0];
    main.animations.push_back(FigureAnimation(u"people_cower", cower));
    main.animations.push_back(FigureAnimation(u"people_startle", startle));
    main.animations.push_back(FigureAnimation(u"people_flee", panicRun));
    // The run animations: the civilian writes the index of the one it draws
    // into the run tracks, and the four run directions sample the sequence
    // of that number. Each sits at the index of a sequence of its clip, with
    // filler sequences (the plain run) up to it.
    const uint32_t first = static_cast<uint32_t>(main.animations.size());
    main.animations.push_back(FigureAnimation(u"people_run", static_cast<uint32_t>(runSequence)));
    main.animations.push_back(FigureAnimation(u"people_run_arms_up", panicRun));
    // Copied out as numbers before sequences grows, since push_back may move its elements. The
    // fillers then bring the count up to first: with 9 sequences and first = 12, three are added,
    // "people_run" lands at 12 and "people_run_arms_up" at 13, the same as their animation
    // numbers. This relies on there being no more than first sequences to begin with.
    const uint32_t clipOf[2] = {spec.sequences[runSequence].clips[0],
                                spec.sequences[panicRun].clips[0]};
    while (spec.sequences.size() < first) spec.sequences.push_back({u"run_filler", {clipOf[0]}});
    spec.sequences.push_back({u"people_run", {clipOf[0]}});
    spec.sequences.push_back({u"people_run_arms_up", {clipOf[1]}});
    // The size before push_back is the new variable's index. Its start value is first, so the
    // plain run plays until another number is written. In the matching animation, the first update
    // step then takes its second argument from the variable instead of a fixed value.
    for (int32_t i = 0; i < 4; ++i) {
        const uint32_t variable = static_cast<uint32_t>(spec.variables.size());
        spec.variables.push_back({kRunTracks[i], 1, 0.0f, static_cast<int32_t>(first)});
        for (datakit::CasAnimationSpec& a : main.animations)
            if (a.name == kRunSuffixes[i] && a.update && !a.update->empty()) (*a.update)[0].a[1] = datakit::CasVariable(variable);
    }
    return datakit::WriteCas(spec);
}

std::vector<uint8_t> PeopleParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"People"));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(FigureArchive()), TpoNode::String(kFigureModelName)}),
                               TpoNode::String(kPeopleController)}));
    writer.Add(u"game_object_durability", TpoNode::Float(50.0f));
    // The AI's level 1 is the civilian's full strength.
    writer.Add(u"game_object_level_adjust", TpoNode::Float(10.0f));
    writer.Add(u"game_object_talk_setting",
               TpoNode::Array({TpoNode::String(kSoldierTalkFile), TpoNode::Int(kPeopleTalkSet), TpoNode::Int(0),
                               TpoNode::Int(kSoldierVoices)}));
    writer.Add(u"human_move_node", TpoNode::String(u"move"));
    writer.Add(u"human_wakeup_node", TpoNode::String(u"pelvis"));
    writer.Add(u"human_se_table", TpoNode::Array({}));
    std::vector<TpoNode> options;
    for (const auto& c : kPeopleColours)
        options.push_back(TpoNode::Array({TpoNode::Float(c[0]), TpoNode::Float(c[1]), TpoNode::Float(c[2])}));
    writer.Add(u"people_color_table",
               TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::String(u"color"), TpoNode::Array(options)})}));
    // Both names are animations of PeopleController, whose positions there equal the sequence
    // numbers the run tracks expect.
    writer.Add(u"people_run_animation_tacks",
               TpoNode::Array({TpoNode::String(u"people_run"), TpoNode::String(u"people_run_arms_up")}));
    // The flags are moving, then facing: cowering and startling stay in place and face, while
    // fleeing moves without facing.
    writer.Add(u"people_reaction_stand", TpoNode::Array({Reaction(u"people_cower", false, true)}));
    writer.Add(u"people_reaction_run", TpoNode::Array({Reaction(u"people_flee", true, false)}));
    writer.Add(u"people_reaction_find_panic",
               TpoNode::Array({Reaction(u"people_startle", false, true), Reaction(u"people_cower", false, true)}));
    return writer.Write(datakit::Endian::Little);
}

// Each object_team line follows the civilian it is meant for; the ant comes last and has none.
std::string PeopleBatch() {
    return "REM Civilians on the open test grid, each in a colour drawn from its\r\n"
           "REM table, around the soldier; a giant ant comes at them and they run.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 -8 0\r\n"
           "enemy People01.tpo -4 0 4 0\r\n"
           "object_team 4\r\n"
           "enemy People01.tpo 3 0 6 0\r\n"
           "object_team 4\r\n"
           "enemy People01.tpo 0 0 9 0\r\n"
           "object_team 4\r\n"
           "enemy People01.tpo -2 0 12 0\r\n"
           "object_team 4\r\n"
           "enemy People01.tpo 5 0 1 0\r\n"
           "object_team 4\r\n"
           "enemy GiantAnt.tpo 0 0 26 180\r\n";
}

// No model is stored here: the parameter file refers to the figure's archive through
// FigureArchive(), so these entries depend on that archive being present too.
std::vector<datakit::CpkFileSpec> PeopleEntries() {
    const std::string batch = PeopleBatch();
    return {ArchiveEntry("bat", "people.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("object", "People01.tpo", PeopleParameters()),
            ArchiveEntry("object", "People.cas", PeopleController())};
}

}  // namespace sampledata
