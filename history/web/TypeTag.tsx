// A row's product type as a badge, in the type's colours when the core gives them.
import type { TypeBadge } from './types';

export function TypeTag({ badge }: { badge: TypeBadge | undefined }) {
  if (!badge) return null;
  const b = typeof badge === 'string' ? { text: badge } : badge;
  if (!b.text) return null;
  return (
    <span class="product-badge" style={b.background ? { background: b.background, color: b.foreground } : undefined}>
      {b.text}
    </span>
  );
}
