// The shelf label of one product, as printed: two identical boxes, each with the name,
// supplier • type • unit, the sale price, the Code 39 bars of the barcode (the core
// cleans the code and lays out the bars) and the date line.
import { barRuns } from '../../sales/web/DocumentView';
import type { ShelfLabelModel } from './productTypes';

const BAR_HEIGHT = 56;

function Bars({ code }: { code: { text: string; bars: string } }) {
  const width = code.bars.length + 20;
  return (
    <div class="shelf-label-code">
      <svg viewBox={`0 0 ${width} ${BAR_HEIGHT}`} width="100%" height={BAR_HEIGHT} preserveAspectRatio="none" shape-rendering="crispEdges" role="img" aria-label={code.text}>
        <rect width={width} height={BAR_HEIGHT} fill="#fff" />
        {barRuns(code.bars).map(([x, w]) => (
          <rect key={x} x={x} width={w} height={BAR_HEIGHT} fill="#000" />
        ))}
      </svg>
      <div class="shelf-label-code-text" dir="ltr">
        {code.text}
      </div>
    </div>
  );
}

function LabelBox({ label }: { label: ShelfLabelModel }) {
  return (
    <div class="shelf-label-box">
      <div class="shelf-label-name">{label.name}</div>
      {label.line && <div class="shelf-label-line">{label.line}</div>}
      <div class="shelf-label-price">{label.priceText}</div>
      {label.barcode && <Bars code={label.barcode} />}
      <div class="shelf-label-footer">{label.footer}</div>
    </div>
  );
}

export function ShelfLabel({ label }: { label: ShelfLabelModel }) {
  return (
    <div class="shelf-label">
      <LabelBox label={label} />
      <LabelBox label={label} />
    </div>
  );
}
