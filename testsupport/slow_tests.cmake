# SPDX-License-Identifier: GPL-2.0-or-later
# The tests that take longest, most of them under Wine, where every run of a program costs
# about a second: ctest starts them first, so that a stage does not wait for a long test that
# happened to start last. A test dir includes this after gtest_discover_tests, once its tests
# are known; a name that it does not hold is passed over. The figures are seconds under Wine
# on 15 cores at a load of about 10 (the Linux and sanitizer runs order alike; the sanitizers
# make the archive cases the longest there).
foreach(slow_test
    "Faults.MetadataFileBeyondFourGigabytes;16"
    "ArchiveTest.HostileArchivesEndQuickly;10"
    "OwnInflater.ArchiveTest.HostileArchivesEndQuickly;10"
    "FaultsTest.IndexAnswersThatFail;9"
    "DownloadTest.ArgumentsReachTheToolWhole;8"
    "QuestionTest.AnswersFromTheInput;7"
    "FaultsTest.IndexesOfEveryShape;6"
    "FaultsTest.ListsAndAnswersOfEveryShape;6"
    "IndexesTest.HeaderMustBeginWithTheMark;6"
    "FaultsTest.ArchiveAnswersThatFail;6"
    "DownloadTest.TheFolderGetsASeparatorOnlyWhenItLacksOne;6"
    "Faults.TenThousandMetadataFiles;5"
    "Faults.MemoryRunningOut;5"
    "ConcurrentRunsTest.OneFolderByTwoSpellingsIsOneLock;5"
    "IndexesTest.TheLookupTellsNamesApartByEveryByte;5")
  list(GET slow_test 0 name)
  list(GET slow_test 1 seconds)
  set_tests_properties("${name}" PROPERTIES COST ${seconds})
endforeach()
