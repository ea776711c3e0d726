"""The real program on HiDPI desktops: Xft.dpi 192 (device pixel ratio 2) and 144 (ratio 1.5).
The window grows with the ratio, and what the tray shows is drawn at the screen's own resolution:
faces from the art drawn at twice the size, banner text rasterised for the screen's pixels."""
import unittest

from desktop import DesktopTest, face_cells, wait_until

DARK_GREY = 100  # pixels darker than this belong to a pip


def slot(tray, k, side):
    return [row[k * side:(k + 1) * side] for row in tray]


def pip_centres(cell):
    """Centres of the dark blobs of a face, weighted by darkness, in pixel units (a pixel's middle
    at +0.5), with each blob's width."""
    side = len(cell)
    seen = [[False] * side for _ in range(side)]
    blobs = []
    for y in range(side):
        for x in range(side):
            if seen[y][x] or cell[y][x][0] >= DARK_GREY:
                continue
            todo, weight, sx, sy, xs = [(x, y)], 0.0, 0.0, 0.0, []
            seen[y][x] = True
            while todo:
                px, py = todo.pop()
                w = DARK_GREY - cell[py][px][0]
                weight, sx, sy = weight + w, sx + w * (px + 0.5), sy + w * (py + 0.5)
                xs.append(px)
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < side and 0 <= ny < side and not seen[ny][nx] and cell[ny][nx][0] < DARK_GREY:
                        seen[ny][nx] = True
                        todo.append((nx, ny))
            blobs.append((sx / weight, sy / weight, max(xs) - min(xs) + 1))
    return blobs


def area_average(cell, side):
    """A face's grey levels averaged down to side x side pixels, each the mean of the area it covers."""
    def weights(n_in):
        scale, table = n_in / side, []
        for o in range(side):
            a, b = o * scale, (o + 1) * scale
            table.append([(i, (min(b, i + 1) - max(a, i)) / scale) for i in range(int(a), min(n_in, int(b) + 1))
                          if min(b, i + 1) > max(a, i)])
        return table
    grey = [[px[0] for px in row] for row in cell]
    table = weights(len(grey))
    across = [[sum(row[i] * w for i, w in table[o]) for o in range(side)] for row in grey]
    return [[sum(across[i][x] * w for i, w in table[y]) for x in range(side)] for y in range(side)]


def mixed_blocks(rows):
    """How many 2 x 2 blocks, on even rows and columns, are not one colour: an enlargement pixel by
    pixel has none."""
    return sum(1 for y in range(0, len(rows) - 1, 2) for x in range(0, len(rows[0]) - 1, 2)
               if not rows[y][x] == rows[y][x + 1] == rows[y + 1][x] == rows[y + 1][x + 1])


class HiDpiTest(DesktopTest):
    screen = (1920, 1200)

    @classmethod
    def setUpClass(cls):
        cls.pips_1x = [pip_centres(cell) for cell in face_cells()]

    def scaled_pips_match(self, seen, value, ratio):
        """Whether the pips seen are face `value`'s 1x pips at `ratio` times their centres and sizes."""
        pips = self.pips_1x[value - 1]
        return len(seen) == len(pips) and all(
            any(abs(x - x1 * ratio) <= 1.0 and abs(y - y1 * ratio) <= 1.0 and abs(w - w1 * ratio) <= 2.0
                for x, y, w in seen) for x1, y1, w1 in pips)

    def assert_pips_scaled(self, square, value, ratio):
        seen = pip_centres(square)
        self.assertTrue(self.scaled_pips_match(seen, value, ratio),
                        f"face {value}: pips at {seen}, the 1x ones at {self.pips_1x[value - 1]}, ratio {ratio}")

    def face_by_pips(self, square, ratio):
        """The face whose 1x pips, scaled by `ratio`, are where this slot's pips are; or None."""
        seen = pip_centres(square)
        return next((value for value in range(1, 7) if self.scaled_pips_match(seen, value, ratio)), None)


class RatioTwoTest(HiDpiTest):
    dpi = 192

    def test_banner_and_faces_are_drawn_at_device_resolution(self):
        app = self.launch()
        wid = app.start("6")
        self.assertEqual(self.desktop.inner_geometry(wid)[2:], (1536, 356))

        # The banner: white text on the dark tray, its glyph edges drawn for the screen's pixels.
        banner = app.tray()
        self.assertEqual(len(banner), 256)
        self.assertTrue(any(px == (255, 255, 255) for row in banner[100:156] for px in row))
        self.assertGreater(mixed_blocks([row for row in banner[40:216]]), 500, "banner text enlarged pixel by pixel")

        app.click_launch()
        cells = face_cells(2)
        faces = lambda tray: [next((v for v, cell in enumerate(cells, start=1) if slot(tray, k, 256) == cell), None)
                              for k in range(6)]
        tray = wait_until(lambda: (t := app.tray()) and None not in faces(t) and t, timeout=8, step=0.2,
                          what="every slot to show a face of the 2x art, pixel for pixel")
        for k, value in enumerate(faces(tray)):
            square = slot(tray, k, 256)
            self.assertGreater(mixed_blocks(square), 1000, f"slot {k} enlarged pixel by pixel")
            self.assert_pips_scaled(square, value, 2)


class RatioOneAndAHalfTest(HiDpiTest):
    dpi = 144

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.averaged_2x = [area_average(cell, 192) for cell in face_cells(2)]

    def test_faces_are_the_larger_art_scaled_down(self):
        app = self.launch()
        wid = app.start("3")
        self.assertEqual(self.desktop.inner_geometry(wid)[2:], (576, 267))
        app.click_launch()
        tray = wait_until(lambda: (t := app.tray()) and all(self.face_by_pips(slot(t, k, 192), 1.5) for k in range(3))
                          and t, timeout=6, step=0.2, what="every slot to show a face at 1.5 times its size")
        for k in range(3):
            square = slot(tray, k, 192)
            self.assert_pips_scaled(square, self.face_by_pips(square, 1.5), 1.5)
            # Scaled down smoothly from the 2x art: within half a grey level on average of that art
            # averaged over each pixel's area (the 1x art enlarged is off by one to three levels).
            value = self.face_by_pips(square, 1.5)
            expected = self.averaged_2x[value - 1]
            error = sum(abs(square[y][x][0] - expected[y][x]) for y in range(192) for x in range(192)) / 192 ** 2
            self.assertLess(error, 0.5, f"slot {k}: face {value} is not the 2x art scaled down")


if __name__ == "__main__":
    unittest.main()
