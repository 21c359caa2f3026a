#pragma once

#include <QObject>

namespace emuload::testing {

/// The window on Qt's offscreen platform: a pass, the line test, Stop and
/// an error, each through the buttons a person would press.
class GuiTest : public QObject {
  Q_OBJECT

 private slots:
  static void initTestCase();  // NOLINT(readability-identifier-naming): the name QTest calls
  static void ProgramsAnImageOnTheSimulatedBoard();
  static void StepsThroughTheLineTestWithNext();
  static void StopEndsTheLineTestAsABreak();
  static void AMissingFileShowsTheReasonOfTheCommandLine();
  static void TheWindowFollowsTheEventsWhateverTheConsoleText();
  static void TheImagePanelGivesTheFiguresOfInfoAndMapsTheRanges();
  static void ARefusedHighRomOffersTheBaseThatLoadsItAndTakesIt();
  static void ThePortsComeFromTheCoresListAndAreLookedForAgain();
  static void TheGpioChipsOfTheMachineAreInThePortBox();
  static void AnArduinosSerialPortIsListedButNeverPickedByTheWindow();
  static void ARememberedPortThatIsAbsentIsKeptAndARunOnItRefused();
  static void HelpShowsTheUsageTheWiringAndTheVersion();
  static void TheLogKeepsLinesApartShowsUtf8NamesAndStaysBounded();
  static void AnImageNamedLikeAWordIsAFileAndTheOptionsWaitDuringARun();
  static void TheBaseFieldReadsItsDigitsAsMinusBaseDoes();
  static void ABaseRememberedByTheOldRuleIsReadOnceAndKeptWith0x();
  static void AHugeRawFileShowsTheBytesThatItsRunPrograms();
  static void ProgramWaitsForAnImageThatItCanProgram();
  static void HelpAndVersionAnswerWithoutADisplay();
  static void RunsAreSeparatedAndTheFirstPortIsEmuloadPorts();
  static void AWatchSeparatesItsRunsInTheLog();
  static void TheFillFieldIsMinusFill();
  static void TheDialogKnowsEveryFormatAndNothingIsCutOff();
  static void AMadeUpFormatIsOfferedByTheDialogAndNamedByTheImageTip();
  static void TheRowsKeepTheirPlaceWhateverTheTextsLengthAndEveryWidgetIsWhole();
  static void TheCommandLinesWordsAreTheFirstChoicesAndRefusedAsItRefusesThem();
  static void TheCommandLinesWordsSetEveryChoiceAndATextFileWaitsForFormatRaw();
  static void APictureIsSavedOnlyWhereARunsFilesMayBeAndAFailedSaveIsTold();
};

}  // namespace emuload::testing
