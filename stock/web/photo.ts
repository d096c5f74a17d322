// A product photo as the core stores it: the centred square of the picked image, scaled
// down to at most 512 px a side, as a JPEG data URL at quality 0.78. The core checks
// what it receives again (type, size in bytes and in pixels) before storing it.

export const PHOTO_MAX_SIDE = 512;
export const PHOTO_QUALITY = 0.78;

// The centred square of an image and the side it is drawn at.
export function photoSquare(width: number, height: number): { sx: number; sy: number; crop: number; side: number } {
  const crop = Math.min(width, height);
  const side = Math.max(1, Math.min(Math.round(crop), PHOTO_MAX_SIDE));
  return { sx: (width - crop) / 2, sy: (height - crop) / 2, crop, side };
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('image'));
    img.src = url;
  });
}

// The data URL of a picked file, or null when it is not an image or cannot be decoded.
export async function preparePhoto(file: File): Promise<string | null> {
  if (!file.type.startsWith('image/')) return null;
  const url = URL.createObjectURL(file);
  try {
    const img = await loadImage(url);
    if (!img.naturalWidth || !img.naturalHeight) return null;
    const { sx, sy, crop, side } = photoSquare(img.naturalWidth, img.naturalHeight);
    const canvas = document.createElement('canvas');
    canvas.width = side;
    canvas.height = side;
    const g = canvas.getContext('2d');
    if (!g) return null;
    g.fillStyle = '#fff'; // transparent parts of a PNG become white, not black
    g.fillRect(0, 0, side, side);
    g.drawImage(img, sx, sy, crop, crop, 0, 0, side, side);
    const data = canvas.toDataURL('image/jpeg', PHOTO_QUALITY);
    return data.startsWith('data:image/jpeg;base64,') ? data : null;
  } catch {
    return null;
  } finally {
    URL.revokeObjectURL(url);
  }
}
