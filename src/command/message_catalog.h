// The command's texts in one language: prompts, keywords, messages of the run
// and of the placement, and the labels of the options dialog.
#pragma once

#include <cstddef>
#include <string>

// The language test every part with texts uses: Russian when the locale name
// equals "ru-RU" ignoring ASCII case, English for every other name.
bool isRussianLocale(const std::wstring& localeName);

// 35 texts, all Russian or all English, chosen from the product locale's name
// (language-region, "en-US" when the host gives none).
struct MessageCatalog {
  explicit MessageCatalog(const std::wstring& localeName);

  std::wstring createKeyword;   // first letter of the Create keyword
  std::wstring optionsKeyword;  // first letter of the Options keyword
  std::wstring contourPrompt;
  std::wstring insertPointPrompt;
  std::wstring rotatePrompt;
  std::wstring scalePrompt;
  std::wstring waitMessage;
  std::wstring errorMessage;
  std::wstring approximationFailedMessage;
  std::wstring badContourMessage;
  std::wstring copyContourFailedMessage;
  std::wstring saveFailedMessage;
  std::wstring clipboardMessage;
  std::wstring xclipAdvice;
  // The options dialog sets its labels from these last 21 entries.
  std::wstring optionsTitle;
  std::wstring pointsLabel;
  std::wstring textsLabel;
  std::wstring mtextsLabel;
  std::wstring dimensionsLabel;
  std::wstring blocksLabel;
  std::wstring rastersLabel;
  std::wstring linearLabel;
  std::wstring hatchesLabel;
  std::wstring regionsLabel;
  std::wstring solidsLabel;
  std::wstring mlinesLabel;
  std::wstring otherLabel;
  std::wstring rotateLabel;
  std::wstring scaleLabel;
  std::wstring clipboardLabel;
  std::wstring helpLabel;
  std::wstring applyLabel;
  std::wstring exitLabel;
  std::wstring includeHeader;
  std::wstring trimHeader;

  static constexpr std::size_t kEntryCount = 35;
  // Entry by its place in the order above, 0..34.
  const std::wstring& entry(std::size_t index) const;
};
