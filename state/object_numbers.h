#pragma once
// Every object the program makes lives under one of these fixed numbers and is used through it.
// The face images carry the numbers 1 to 6, equal to their face values.

constexpr int FaceImageFirst = 1;
constexpr int FaceImageLast = 6;
constexpr int MainWindow = 10;
constexpr int TrayCanvas = 11;
constexpr int FaceSheet = 12;
constexpr int CountPattern = 13;
constexpr int LaunchButton = 14;
constexpr int ChangeCountButton = 15;
constexpr int RevealTimer = 16;
constexpr int RollSound = 17;
constexpr int BannerFont = 18;
