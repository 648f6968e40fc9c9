// What a VST3 host is told of the generic values that an algorithm choice of its own loaded, and on
// which thread: the host's component handler is played by a recorder given on this thread, the
// test program's message thread, as a host's UI thread would be.

#include "fixtures/MessageLoop.h"
#include "fixtures/SignalRig.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <map>
#include <string>
#include <thread>

namespace
{
class RecordingHandler : public Steinberg::Vst::IComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override { return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        edits[(int) id] = (float) value;
        onOtherThread = onOtherThread || std::this_thread::get_id() != uiThread;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    std::map<int, float> edits; // the last value told for each parameter index
    bool onOtherThread = false;
    int references = 0;

private:
    const std::thread::id uiThread = std::this_thread::get_id();
};

struct Transport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
    bool playing = false;
};

/** The filter's generic parameters as the plug-in holds them, by index. */
std::map<int, float> filterGenerics (BrevantAudioProcessor& p)
{
    std::map<int, float> values;
    for (int i = 0; i < numFilterParameters; ++i)
        values[ParameterIndex::filtPrm1 + i] = p.paramFiltPrm[(size_t) i]->getValue();
    return values;
}

void runMessageThread()
{
    runMessageLoop (200);
}
} // namespace

TEST (HostNotifier, AChoiceTheHostMadeIsToldOnItsUiThreadOnceNoNewerValueCanBeOnTheWay)
{
    SignalRig rig;
    auto& p = *rig.processor;
    Transport transport;
    p.setPlayHead (&transport);
    RecordingHandler host;
    p.setIComponentHandler (&host);
    EXPECT_EQ (host.references, 1) << "held while the plug-in may use it";
    runMessageThread(); // the rig's own choices, made before the host gave its handler, are told
    host.edits.clear();

    // Delivered on the host's UI thread: never told from inside the delivery (JUCE's hosts send an
    // edit straight back into it), but by the message thread while the transport stands; only the
    // filter's generics.
    setChoice (p.paramFiltAlgo, 3);
    EXPECT_TRUE (host.edits.empty());
    runMessageThread();
    EXPECT_EQ (host.edits, filterGenerics (p));

    // A host that processes on its UI thread delivers the choice among the block's other changes,
    // which may set a generic after it: told as the block starts, with all of them.
    host.edits.clear();
    setChoice (p.paramFiltAlgo, 2);
    p.paramFiltPrm[1]->setValueNotifyingHost (0.25f);
    rig.process (rig.silence (rig.blockSize));
    EXPECT_EQ (host.edits, filterGenerics (p));
    EXPECT_EQ (host.edits[ParameterIndex::filtPrm1 + 1], 0.25f);

    // Delivered with a block on the audio thread: nothing told from there, and nothing while the
    // transport plays, since a newer value of the host's may still be on its way.
    for (const bool playing : { false, true })
    {
        SCOPED_TRACE (playing ? "playing" : "stopped");
        host.edits.clear();
        transport.playing = playing;
        std::thread audio (
            [&]
            {
                rig.process (rig.silence (rig.blockSize));
                setChoice (p.paramFiltAlgo, playing ? 5 : 4);
                rig.process (rig.silence (rig.blockSize));
            });
        audio.join();
        EXPECT_TRUE (host.edits.empty()) << "nothing is told from the audio thread";

        runMessageThread();
        if (playing)
        {
            EXPECT_TRUE (host.edits.empty());
            transport.playing = false;
            std::thread stopped ([&] { rig.process (rig.silence (rig.blockSize)); });
            stopped.join();
            runMessageThread();
        }
        EXPECT_EQ (host.edits, filterGenerics (p));
    }
    EXPECT_FALSE (host.onOtherThread);

    // A whole setting tells nothing: the host reads a state itself, and the loading of a preset
    // notifies every value through the wrapper.
    juce::MemoryBlock state;
    setChoice (p.paramFiltAlgo, 1);
    p.getStateInformation (state);
    setChoice (p.paramFiltAlgo, 2);
    runMessageThread();
    host.edits.clear();
    p.setStateInformation (state.getData(), (int) state.getSize());
    p.loadDefaultPreset();
    runMessageThread();
    EXPECT_TRUE (host.edits.empty());

    p.setIComponentHandler (nullptr);
    EXPECT_EQ (host.references, 0);
    p.setPlayHead (nullptr);
}
