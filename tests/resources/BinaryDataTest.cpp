#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "BinaryData.h"
#include "TestBinaryData.h"

namespace
{
    juce::MemoryBlock readFile (const juce::File& file)
    {
        juce::MemoryBlock block;
        EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
        return block;
    }

    const juce::File fixtures { MIVU_RESOURCE_FIXTURES_DIR };
}

// Names follow JUCE's rule, clashes are numbered in sorted path order, and
// every resource carries its file's exact bytes and original file name.
TEST (BinaryData, NamesDataAndOriginalFileNamesOfEveryFile)
{
    struct Case { const char* name; const char* file; };
    const Case cases[] = {
        { "_3d_bin",                 "3d.bin" },
        { "Caf__txt",               "Caf\xc3\xa9.txt" },
        { "Stock_art_0_1_mivu_txt",  "Stock art 0.1 mivu.txt" },
        { "a_b_txt",                 "a b.txt" },
        { "a_b_txt2",                "a-b.txt" },
        { "bytes_bin",               "bytes.bin" },
        { "empty_dat",               "empty.dat" },
        { "play_button_video_svg",   "play button-video.svg" },
        { "a_b_txt3",                "sub/a.b.txt" },
    };

    ASSERT_EQ (TestBinaryData::namedResourceListSize, (int) std::size (cases));

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto file = fixtures.getChildFile (juce::CharPointer_UTF8 (c.file));
        const auto expected = readFile (file);

        EXPECT_STREQ (TestBinaryData::namedResourceList[i], c.name);
        EXPECT_EQ (juce::String::fromUTF8 (TestBinaryData::originalFilenames[i]), file.getFileName());
        EXPECT_STREQ (TestBinaryData::getNamedResourceOriginalFilename (c.name), TestBinaryData::originalFilenames[i]);

        int size = -1;
        const char* data = TestBinaryData::getNamedResource (c.name, size);
        ASSERT_NE (data, nullptr);
        ASSERT_EQ (size, (int) expected.getSize());
        EXPECT_EQ (juce::MemoryBlock (data, (size_t) size), expected);
        EXPECT_EQ (data[size], '\0') << "text resources read as C strings";
    }
}

TEST (BinaryData, VariablesMatchTheLookup)
{
    int size = 0;
    EXPECT_EQ (TestBinaryData::getNamedResource ("bytes_bin", size), TestBinaryData::bytes_bin);
    EXPECT_EQ (size, TestBinaryData::bytes_binSize);
    EXPECT_EQ (TestBinaryData::empty_datSize, 0);
    EXPECT_EQ (TestBinaryData::play_button_video_svgSize, 42);
}

TEST (BinaryData, UnknownNamesFindNothing)
{
    for (const char* name : { "bytes", "BYTES_BIN", "bytes.bin", "", "a_b_txt4" })
    {
        SCOPED_TRACE (name);
        int size = 1234;
        EXPECT_EQ (TestBinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 1234) << "size left alone";
        EXPECT_EQ (TestBinaryData::getNamedResourceOriginalFilename (name), nullptr);
    }

    int size = 1234;
    EXPECT_EQ (TestBinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (TestBinaryData::getNamedResourceOriginalFilename (nullptr), nullptr);
}

// The application's own resources: every file of resources/ is embedded,
// except the factory content, which is embedded as one archive.
TEST (BinaryData, ApplicationResourcesHoldEveryResourceFile)
{
    const juce::File folder { MIVU_RESOURCES_DIR };
    const auto factoryContent = folder.getChildFile ("factory-content");
    juce::StringArray onDisk { "mivu1_content_2221a27.zip" };
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (name != "CMakeLists.txt" && ! name.startsWith (".") && ! entry.getFile().isAChildOf (factoryContent))
            onDisk.add (name);
    }

    juce::StringArray embedded;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        embedded.add (juce::String::fromUTF8 (BinaryData::originalFilenames[i]));

    onDisk.sort (false);
    embedded.sort (false);
    EXPECT_EQ (embedded, onDisk);

    int size = 0;
    const char* data = BinaryData::getNamedResource ("TuningLibrary_xml", size);
    ASSERT_EQ (data, BinaryData::TuningLibrary_xml);
    EXPECT_EQ (size, BinaryData::TuningLibrary_xmlSize);
    EXPECT_EQ (juce::MemoryBlock (data, (size_t) size), readFile (folder.getChildFile ("TuningLibrary.xml")));
}

// The built-in tunings, attribute for attribute and in file order.
TEST (BinaryData, TuningLibraryHoldsTheBuiltInTunings)
{
    const auto xml = juce::parseXML (juce::String::fromUTF8 (BinaryData::TuningLibrary_xml,
                                                             BinaryData::TuningLibrary_xmlSize));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TuningLibrary"));
    EXPECT_EQ (xml->getNumAttributes(), 0);

    juce::StringArray rows;
    for (const auto* list : xml->getChildIterator())
    {
        rows.add (list->getTagName() + " " + list->getAttributeName (0) + "=" + list->getAttributeValue (0)
                  + " " + list->getAttributeName (1) + "=" + list->getAttributeValue (1));
        for (const auto* entry : list->getChildIterator())
        {
            juce::String row (entry->getTagName());
            for (int i = 0; i < entry->getNumAttributes(); ++i)
                row << " " << entry->getAttributeName (i) << "=" << entry->getAttributeValue (i);
            rows.add (row);
        }
    }

    const juce::StringArray expected {
        "TuningList category=percussion keySelection=false",
        "TuningEntry name=All Kicks",
        "TuningEntry name=Drum Kit",
        "TuningEntry name=Electro Kit",
        "TuningList category=tonal keySelection=true",
        "TuningEntry name=Major type=tonal intervals=P1, M2, M3, P4, P5, M6, M7, P8",
        "TuningEntry name=Natural Minor type=tonal intervals=P1, M2, m3, P4, P5, m6, m7, P8",
        "TuningEntry name=Harmonic Minor type=tonal intervals=P1, M2, m3, P4, P5, m6, M7, P8",
        "TuningEntry name=Melodic Minor type=tonal intervals=P1, M2, m3, P4, P5, M6, M7, P8",
        "TuningEntry name=Major Pentatonic type=tonal intervals=P1, M2, M3, P5, M6, P8, M9, M10",
        "TuningEntry name=Minor Pentatonic type=tonal intervals=P1, m3, P4, P5, m7, P8, m10, P11",
    };
    EXPECT_EQ (rows, expected);
}

// The factory content archive depends on the files alone: zipped again from
// a copy with other time stamps, it is the embedded archive byte for byte,
// and the framework's reader finds every file in sorted order.
TEST (BinaryData, TheFactoryContentArchiveIsTheSameForTheSameFiles)
{
    const juce::File resources { MIVU_RESOURCES_DIR };
    const auto work = juce::File::createTempFile ("factory-zip");
    ASSERT_TRUE (work.createDirectory().wasOk());
    const auto copy = work.getChildFile ("factory-content");
    ASSERT_TRUE (resources.getChildFile ("factory-content").copyDirectoryTo (copy));

    juce::StringArray relativePaths;
    for (const auto& entry : juce::RangedDirectoryIterator (copy, true, "*", juce::File::findFiles))
    {
        entry.getFile().setLastModificationTime (juce::Time (2001, 4, 5, 6, 7));
        entry.getFile().setLastAccessTime (juce::Time (2002, 1, 2, 3, 4));
        relativePaths.add (entry.getFile().getRelativePathFrom (copy));
    }
    relativePaths.sort (false);

    const auto zip = work.getChildFile ("again.zip");
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (juce::StringArray { "python3", resources.getSiblingFile ("cmake").getChildFile ("zip_folder.py").getFullPathName(),
                                                   copy.getFullPathName(), zip.getFullPathName() }));
    python.waitForProcessToFinish (60000);
    ASSERT_EQ (python.getExitCode(), 0u);

    EXPECT_EQ (readFile (zip), juce::MemoryBlock (BinaryData::mivu1_content_2221a27_zip, (size_t) BinaryData::mivu1_content_2221a27_zipSize));

    juce::ZipFile reader (zip);
    juce::StringArray entries;
    for (int i = 0; i < reader.getNumEntries(); ++i)
        entries.add (reader.getEntry (i)->filename);
    EXPECT_EQ (entries, relativePaths);
    work.deleteRecursively();
}
