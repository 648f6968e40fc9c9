// The setting as one XML element: the host's state block, the preset files and the default preset.
#include "processor/BrevantAudioProcessor.h"

#include "parameters/ParameterText.h"
#include "processor/BoundedFileRead.h"
#include "processor/DataFolder.h"

#include <cmath>

namespace
{
const char* const stateTag = "QUORVANEXML1.0.5";
const char* const olderStateTag = "QUORVANEXML";
const char* const presetAttribute = "PRESET";
const char* const presetEncoding = "UTF-8";
constexpr int olderEffectCount = 4;
// A preset holds 40 short attributes; anything this large is no preset and is not read into memory.
constexpr juce::int64 maxPresetFileBytes = 1 << 20;

/** The preset file's text: an XML declaration, the attributes wrapped at JUCE's default width. */
juce::String presetDocumentText (const juce::XmlElement& xml)
{
    juce::XmlElement::TextFormat format;
    format.customEncoding = presetEncoding;
    return xml.toString (format);
}

/** Writes the text next to the target and then replaces the target with it, so that a failed write
    leaves the old file as it was. */
bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    // Hidden, so that no menu or file browser shows it while it is written.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        // Unbuffered, so that a short write is reported by write() instead of being lost in a flush.
        juce::FileOutputStream out (temporary.getFile(), 0);
        const auto utf8 = text.toUTF8();

        if (! out.openedOk() || ! out.write (utf8.getAddress(), utf8.sizeInBytes() - 1))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

/** The preset file a host state names, when it is an existing preset inside the presets folder;
    otherwise an empty File. The path is resolved component by component ("." and "..", either
    separator), so that no state can point the next Save at a file elsewhere. */
juce::File presetInsidePresetsFolder (const juce::String& reference)
{
    const auto folder = getPresetsFolder (true, true);
    const auto path = reference.replaceCharacter ('\\', '/');

    if (path.isEmpty())
        return {};

    const auto full =
        juce::File::isAbsolutePath (path) ? juce::File (path).getFullPathName() : folder.getFullPathName() + "/" + path;

    juce::StringArray parts;
    parts.addTokens (full, "/", {});
    juce::StringArray resolved;

    for (const auto& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;

        if (part == "..")
        {
            if (resolved.isEmpty())
                return {};

            resolved.remove (resolved.size() - 1);
        }
        else
        {
            resolved.add (part);
        }
    }

    const juce::File preset ("/" + resolved.joinIntoString ("/"));

    if (preset.isAChildOf (folder) && preset.existsAsFile() && preset.hasFileExtension (getPresetExtension()))
        return preset;

    return {};
}

/** After the parameters of a whole setting have been set: the algorithms take the generic values,
    the audio thread re-reads everything, the setting counts as unmodified and the editor is told. */
void finishLoadingSetting (BrevantAudioProcessor& processor)
{
    processor.syncFilterParameters (false);
    processor.syncEffectParameters (false);
    processor.syncSaturationParameters (false);

    processor.parametersChanged = true;
    processor.presetModified = false;
    processor.sendChangeMessage();
}

// JUCE's strings and XML parser take UTF-8 as valid and step past the end of text that is not, so
// host data and preset files are checked before they reach them; anything else is no setting.

/** The text of host data in JUCE's binary XML wrapper (a magic number, the text's length, the
    text), read as JUCE's getXmlFromBinary reads it; empty when it is no such wrapper or its text is
    not valid UTF-8. */
juce::String textOfHostData (const void* data, int size)
{
    constexpr juce::uint32 binaryXmlMagic = 0x21324356; // what copyXmlToBinary writes first
    constexpr int headerBytes = 8;

    if (data == nullptr || size <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const int length = juce::jmin (size - headerBytes, (int) juce::ByteOrder::littleEndianInt (bytes + 4));

    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic || length <= 0
        || ! juce::CharPointer_UTF8::isValidString (bytes + headerBytes, length))
        return {};

    return juce::String::fromUTF8 (bytes + headerBytes, length);
}

/** A file's bytes as text: UTF-16 with its byte-order mark, or valid UTF-8; otherwise empty. */
juce::String textOfFile (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const int size = (int) bytes.getSize();
    const bool utf16 = size >= 2
        && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
            || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));

    if (! utf16 && ! juce::CharPointer_UTF8::isValidString (data, size))
        return {};

    return juce::String::createStringFromData (data, size);
}

/** The outer element of a setting's text. A setting is the element's attributes alone, so what lies
    within it is not parsed: JUCE's parser never returns from some malformed content there (text
    after a processing instruction). */
std::unique_ptr<juce::XmlElement> settingElement (const juce::String& text)
{
    return juce::XmlDocument (text).getDocumentElement (true);
}
} // namespace

std::unique_ptr<juce::XmlElement> BrevantAudioProcessor::createStateXml() const
{
    auto xml = std::make_unique<juce::XmlElement> (stateTag);

    for (auto* parameter : getParameters())
    {
        if (auto* choice = dynamic_cast<juce::CustomAudioParameterChoice*> (parameter))
            xml->setAttribute (choice->paramID, choice->index.load());
        else if (auto* general = dynamic_cast<juce::CustomAudioParameterGeneral*> (parameter))
            xml->setAttribute (general->paramID, juce::formatSignificant20 (general->getValue()));
    }

    return xml;
}

bool BrevantAudioProcessor::readStateXml (const juce::XmlElement& xml)
{
    const auto tag = xml.getTagName();
    const bool older = tag.equalsIgnoreCase (olderStateTag);

    if (! older && ! tag.equalsIgnoreCase (stateTag))
        return false;

    const HostNotifier::SettingLoad settingLoad (hostNotifier);

    for (auto* parameter : getParameters())
    {
        auto* general = dynamic_cast<juce::CustomAudioParameterGeneral*> (parameter);

        if (general == nullptr)
            continue;

        const bool present = xml.hasAttribute (general->paramID);
        const auto text = xml.getStringAttribute (general->paramID);
        auto* choice = dynamic_cast<juce::CustomAudioParameterChoice*> (general);
        float value = general->getHostDefaultValue();

        if (present && choice != nullptr && ! older)
        {
            // Indices past either end select the first or the last choice.
            const float count = (float) choice->choices.size();
            value = juce::jlimit (0.0f, 1.0f, ((float) juce::readInteger (text) + 0.5f) / count);
        }
        else if (present)
        {
            value = (float) juce::readDouble (text);

            // Older states normalised the effect choice over the four effects they knew.
            if (older && general == paramFxAlgo)
                value = value / (float) paramFxAlgo->choices.size() * (float) olderEffectCount;
        }

        // "nan" and "inf" parse as numbers; such a value keeps the parameter as it is, and the host
        // is not told it either.
        if (std::isfinite (value))
            general->setValueNotifyingHost (value);
    }

    return true;
}

void BrevantAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = createStateXml();
    const auto currentPath = getCurrentPresetPath();
    const juce::File current (currentPath);

    if (currentPath.isNotEmpty() && current.existsAsFile())
        xml->setAttribute (presetAttribute, current.getRelativePathFrom (getPresetsFolder (true, true)));

    copyXmlToBinary (*xml, destData);
}

void BrevantAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = settingElement (textOfHostData (data, sizeInBytes));

    if (xml == nullptr || ! readStateXml (*xml))
        return;

    const auto preset = presetInsidePresetsFolder (xml->getStringAttribute (presetAttribute));

    if (preset != juce::File())
    {
        const juce::ScopedLock lock (presetPathLock);
        currentPresetPath = preset.getFullPathName();
    }

    finishLoadingSetting (*this);
}

bool BrevantAudioProcessor::savePresetFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory() || ! file.hasFileExtension (getPresetExtension()))
        return false;

    // Cleared before the setting is taken, so that a change made while the file is written still
    // marks the setting as modified.
    const bool wasModified = presetModified.exchange (false);

    if (! replaceFileWithText (file, presetDocumentText (*createStateXml())))
    {
        if (wasModified)
            presetModified = true;

        return false;
    }

    const juce::ScopedLock lock (presetPathLock);
    currentPresetPath = file.getFullPathName();
    return true;
}

void BrevantAudioProcessor::loadPresetFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (file.isHidden() || ! readRegularFile (file, maxPresetFileBytes, bytes))
        return;

    const auto xml = settingElement (textOfFile (bytes));

    if (xml == nullptr || ! readStateXml (*xml))
        return;

    {
        const juce::ScopedLock lock (presetPathLock);
        currentPresetPath = file.getFullPathName();
    }

    finishLoadingSetting (*this);
}

void BrevantAudioProcessor::loadDefaultPreset()
{
    const HostNotifier::SettingLoad settingLoad (hostNotifier);

    for (auto* parameter : getParameters())
        if (auto* general = dynamic_cast<juce::CustomAudioParameterGeneral*> (parameter))
            general->setValueNotifyingHost (general->normalisedInitialValue);

    {
        const juce::ScopedLock lock (presetPathLock);
        currentPresetPath.clear();
    }

    finishLoadingSetting (*this);
}

juce::String BrevantAudioProcessor::getCurrentPresetPath() const
{
    const juce::ScopedLock lock (presetPathLock);
    return currentPresetPath;
}
