#include "gui/tutorials/TutorialPage.h"

TutorialPage::TutorialPage()
{
    setName ("TutorialPage");
}

void TutorialPage::resized()
{
    const int contentWidth = std::max (getWidth() - 2 * sideInset, 0);
    const int contentHeight = std::max (getHeight() - 2 * topInset, 0);
    const int rows = tilesPerPage == 9 ? 3 : 2;
    const int rowHeight = contentHeight / rows - 5;
    const int columnWidth = contentWidth / 3 - 5;

    // A cell of 20 px or less leaves nothing once the margins are taken.
    auto inner = [] (int cell) { return cell > 2 * tileMargin ? cell - 2 * tileMargin : 0; };

    int tile = 0;
    int y = topInset;
    int heightLeft = contentHeight;

    for (int row = 0; row < rows && tile < tiles.size(); ++row)
    {
        y += cellGap;
        heightLeft = std::max (heightLeft - cellGap, 0);
        const int bandHeight = std::max (std::min (rowHeight, heightLeft), 0);

        int x = sideInset;
        int widthLeft = contentWidth;

        for (int column = 0; column < 3 && tile < tiles.size(); ++column, ++tile)
        {
            x += cellGap;
            widthLeft = std::max (widthLeft - cellGap, 0);
            const int cellWidth = std::max (std::min (columnWidth, widthLeft), 0);

            auto* component = tiles.getUnchecked (tile);
            component->setBounds (x + tileMargin, y + tileMargin, inner (cellWidth), inner (bandHeight));
            component->resized();

            x += cellWidth + cellGap;
            widthLeft = std::max (widthLeft - cellWidth - cellGap, 0);
        }

        y += bandHeight;
        heightLeft = std::max (heightLeft - bandHeight, 0);
    }
}
