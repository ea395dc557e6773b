// The trimming engine's texts in the run's language.
#pragma once
#include <string>

struct EngineMessages {
  std::wstring progressLabel;
  std::wstring canceled;
  std::wstring otherObjectsCopied;
  std::wstring mlineSplitFailed;
  std::wstring hatchSelfIntersection;
  std::wstring hatchNotTrimmed;
  std::wstring regionNotTrimmed;
  std::wstring solidNotTrimmed;
};

// Russian for "ru-RU" (any case), English otherwise.
EngineMessages engineMessages(const std::wstring& localeName);
